harklog_add_test(NAME test_colors SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_colors.cpp LIBS harklog_components LABELS ui)
