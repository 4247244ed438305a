# Automation rules, their runner and the rule webhook.
target_sources(harklog_sharing PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/automation_strings.h
  ${CMAKE_CURRENT_LIST_DIR}/automation_rule.h ${CMAKE_CURRENT_LIST_DIR}/automation_rule.cpp
  ${CMAKE_CURRENT_LIST_DIR}/automation_store.h ${CMAKE_CURRENT_LIST_DIR}/automation_store.cpp
  ${CMAKE_CURRENT_LIST_DIR}/rule_runner.h ${CMAKE_CURRENT_LIST_DIR}/rule_runner.cpp
  ${CMAKE_CURRENT_LIST_DIR}/rule_senders.cpp
  ${CMAKE_CURRENT_LIST_DIR}/rule_webhook.h ${CMAKE_CURRENT_LIST_DIR}/rule_webhook.cpp
)
target_link_libraries(harklog_sharing PUBLIC harklog_platform_http)
