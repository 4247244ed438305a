harklog_add_test(NAME test_claude_runner SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_claude_runner.cpp
                 LIBS harklog_pipeline LABELS unit)
