# Meeting capture: the recorder, the computer's own audio, the slide sampler and slide text.
target_sources(harklog_capture PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/capture_strings.h
  ${CMAKE_CURRENT_LIST_DIR}/level_meter.h
  ${CMAKE_CURRENT_LIST_DIR}/meeting_recorder.h ${CMAKE_CURRENT_LIST_DIR}/meeting_recorder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/system_audio_tap.h ${CMAKE_CURRENT_LIST_DIR}/system_audio_tap.cpp
  ${CMAKE_CURRENT_LIST_DIR}/screen_sampler.h ${CMAKE_CURRENT_LIST_DIR}/screen_sampler.cpp
  ${CMAKE_CURRENT_LIST_DIR}/slide_text.h ${CMAKE_CURRENT_LIST_DIR}/slide_text.cpp
)
target_link_libraries(harklog_capture PUBLIC
  harklog_platform_audio harklog_platform_pulse harklog_platform_x11 harklog_platform_ocr
  Qt6::Gui Qt6::Concurrent)
