harklog_add_test(NAME test_calendar_link SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_calendar_link.cpp
  LIBS harklog_capture harklog_pipeline Qt6::DBus Qt6::Gui LABELS dbus)
# Owns the notification server's name on the test bus, as test_program does.
set_tests_properties(test_calendar_link PROPERTIES RESOURCE_LOCK harklog_notifications)
