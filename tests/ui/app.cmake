harklog_add_test(NAME test_root_controller SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_root_controller.cpp
  LIBS harklog_ui_app_models LABELS unit pulse)
