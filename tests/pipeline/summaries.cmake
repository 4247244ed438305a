harklog_add_test(NAME test_claude_runner SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_claude_runner.cpp
                 LIBS harklog_pipeline LABELS unit)
harklog_add_test(NAME test_summary_templates SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_summary_templates.cpp
                 LIBS harklog_pipeline LABELS unit)
target_compile_definitions(test_summary_templates PRIVATE
                           HARKLOG_PIPELINE_FIXTURES="${CMAKE_CURRENT_LIST_DIR}/fixtures")
harklog_add_test(NAME test_on_device SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_on_device.cpp
                 LIBS harklog_pipeline Qt6::Network LABELS unit http)
harklog_add_test(NAME test_ask SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_ask.cpp LIBS harklog_pipeline LABELS unit)
target_compile_definitions(test_ask PRIVATE HARKLOG_PIPELINE_FIXTURES="${CMAKE_CURRENT_LIST_DIR}/fixtures")
