# Speech to text: engine choice, the platform recogniser, whisper, the model
# download and the transcript text.
target_sources(harklog_pipeline PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/transcript_segment.h
  ${CMAKE_CURRENT_LIST_DIR}/speech_strings.h
  ${CMAKE_CURRENT_LIST_DIR}/speech_engine.h ${CMAKE_CURRENT_LIST_DIR}/speech_engine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/whisper_transcribe.h ${CMAKE_CURRENT_LIST_DIR}/whisper_transcribe.cpp
  ${CMAKE_CURRENT_LIST_DIR}/whisper_model.h ${CMAKE_CURRENT_LIST_DIR}/whisper_model.cpp
  ${CMAKE_CURRENT_LIST_DIR}/transcript_builder.h ${CMAKE_CURRENT_LIST_DIR}/transcript_builder.cpp
)
target_link_libraries(harklog_pipeline PUBLIC
  harklog_platform_audio harklog_platform_speech harklog_platform_whisper harklog_platform_http
  Qt6::Concurrent Qt6::Network QCoro6::Network)
