harklog_add_test(NAME test_automation_rules SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_automation_rules.cpp
                 LIBS harklog_sharing LABELS unit)
harklog_add_test(NAME test_rule_runner SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_rule_runner.cpp
                 LIBS harklog_sharing harklog_library LABELS http)
harklog_add_test(NAME test_rule_destinations SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_rule_destinations.cpp
                 LIBS harklog_sharing LABELS http keyring)
set_tests_properties(test_rule_destinations PROPERTIES RESOURCE_LOCK harklog_keyring)
