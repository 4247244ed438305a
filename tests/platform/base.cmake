harklog_add_test(NAME test_platform_base SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_platform_base.cpp LIBS harklog_platform LABELS unit)
