# Slack, Notion and the thank-you mail.
harklog_add_test(NAME test_outbound_text SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_outbound_text.cpp
  LIBS harklog_sharing LABELS unit)
