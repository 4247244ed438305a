harklog_add_test(NAME test_capture_rules SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_capture_rules.cpp
  LIBS harklog_capture LABELS unit)
harklog_add_test(NAME test_meeting_recorder SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_meeting_recorder.cpp
  LIBS harklog_capture Qt6::Network LABELS pulse)
