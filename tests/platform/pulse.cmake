harklog_add_test(NAME test_pulse_capture SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_pulse_capture.cpp
  LIBS harklog_platform_pulse harklog_platform_audio LABELS pulse media)
