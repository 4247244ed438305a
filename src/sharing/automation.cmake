# Automation rules, their runner and the rule webhook.
target_sources(harklog_sharing PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/automation_strings.h
  ${CMAKE_CURRENT_LIST_DIR}/automation_rule.h ${CMAKE_CURRENT_LIST_DIR}/automation_rule.cpp
  ${CMAKE_CURRENT_LIST_DIR}/rule_runner.h ${CMAKE_CURRENT_LIST_DIR}/rule_runner.cpp
  ${CMAKE_CURRENT_LIST_DIR}/rule_webhook.h ${CMAKE_CURRENT_LIST_DIR}/rule_webhook.cpp
)
# The runner reaches Slack and Notion through their senders once those are built.
if(EXISTS ${CMAKE_CURRENT_LIST_DIR}/slack.cpp AND EXISTS ${CMAKE_CURRENT_LIST_DIR}/notion.cpp)
  target_sources(harklog_sharing PRIVATE ${CMAKE_CURRENT_LIST_DIR}/rule_senders.cpp)
else()
  target_sources(harklog_sharing PRIVATE ${CMAKE_CURRENT_LIST_DIR}/rule_senders_webhook_only.cpp)
endif()
target_link_libraries(harklog_sharing PUBLIC harklog_platform_http)
