harklog_add_test(NAME test_calendar_store SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_calendar_store.cpp
  LIBS harklog_platform_calendar LABELS unit)
