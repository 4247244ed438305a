harklog_add_test(NAME test_transcript SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_transcript.cpp LIBS harklog_pipeline LABELS unit)
harklog_add_test(NAME test_speech_engine SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_speech_engine.cpp LIBS harklog_pipeline LABELS media)
harklog_add_test(NAME test_whisper_model SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_whisper_model.cpp LIBS harklog_pipeline LABELS http)
# The speech engine on our whisper binding over the fake libwhisper; the fake
# binding is listed first so that it, not the build's own, is linked.
harklog_add_test(NAME test_whisper_runs SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_whisper_runs.cpp
                 LIBS harklog_platform_whisper_fake harklog_pipeline LABELS media)
