harklog_add_test(NAME test_session SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_session.cpp
  LIBS harklog_platform_session LABELS dbus)
