harklog_add_test(NAME test_session SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_session.cpp
  LIBS harklog_platform_session LABELS dbus)
# It stands in for the desktop's portal on the one test bus, as others do.
set_tests_properties(test_session PROPERTIES RESOURCE_LOCK desktop_portal)
