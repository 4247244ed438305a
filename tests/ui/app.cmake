harklog_add_test(NAME test_root_controller SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_root_controller.cpp
  LIBS harklog_ui_app_models LABELS unit pulse)
harklog_add_test(NAME test_main_window SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_main_window.cpp
  LIBS harklog_ui_app_views LABELS ui pulse)
harklog_add_test(NAME test_program SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_program.cpp
  LIBS harklog_ui_app_views LABELS ui pulse dbus x11)
