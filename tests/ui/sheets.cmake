harklog_add_test(NAME test_connect_model SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_connect_model.cpp
  LIBS harklog_ui_connect_models LABELS unit)
