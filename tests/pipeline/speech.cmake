harklog_add_test(NAME test_transcript SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_transcript.cpp LIBS harklog_pipeline LABELS unit)
