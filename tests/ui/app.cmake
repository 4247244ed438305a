harklog_add_test(NAME test_root_controller SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_root_controller.cpp
  LIBS harklog_ui_app_models LABELS unit pulse)
harklog_add_test(NAME test_main_window SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_main_window.cpp
  LIBS harklog_ui_app_views LABELS ui pulse)
harklog_add_test(NAME test_program SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_program.cpp
  LIBS harklog_ui_app_views LABELS ui pulse dbus x11)
# Owns the notification server's name on the test bus, as test_calendar_link does.
set_tests_properties(test_program PROPERTIES RESOURCE_LOCK "harklog_sound;harklog_notifications")
