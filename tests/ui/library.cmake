harklog_add_test(NAME test_sidebar_model SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_sidebar_model.cpp
  LIBS harklog_ui_library_models LABELS unit)
