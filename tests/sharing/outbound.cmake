# Slack, Notion and the thank-you mail.
harklog_add_test(NAME test_outbound_text SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_outbound_text.cpp
  LIBS harklog_sharing LABELS unit)
harklog_add_test(NAME test_outbound_http SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_outbound_http.cpp
  LIBS harklog_sharing LABELS http keyring)
# The keyring is one per session: tests that write its items take turns.
set_tests_properties(test_outbound_http PROPERTIES RESOURCE_LOCK harklog_keyring)
harklog_add_test(NAME test_outbound_claude SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_outbound_claude.cpp
  LIBS harklog_sharing LABELS unit)
harklog_add_test(NAME test_mail_link SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_mail_link.cpp
  LIBS harklog_sharing Qt6::Gui LABELS x11)
