# Slack, Notion, the thank-you mail and the addresses they use.
target_sources(harklog_sharing PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/sharing_strings.h
  ${CMAKE_CURRENT_LIST_DIR}/endpoints.h ${CMAKE_CURRENT_LIST_DIR}/endpoints.cpp
  ${CMAKE_CURRENT_LIST_DIR}/notion.h ${CMAKE_CURRENT_LIST_DIR}/notion.cpp
  ${CMAKE_CURRENT_LIST_DIR}/slack.h ${CMAKE_CURRENT_LIST_DIR}/slack.cpp ${CMAKE_CURRENT_LIST_DIR}/slack_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mail.h ${CMAKE_CURRENT_LIST_DIR}/mail.cpp
)
target_link_libraries(harklog_sharing PUBLIC
  harklog_pipeline harklog_platform_http harklog_platform_keychain harklog_platform_desktop QCoro6::Core)
