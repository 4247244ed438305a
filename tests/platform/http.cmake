harklog_add_test(NAME test_http SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_http.cpp LIBS harklog_platform_http LABELS http)
