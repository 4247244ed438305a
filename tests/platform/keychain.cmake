# The credential store against gnome-keyring on test-env's private bus, and
# once more against a bus without any Secret Service.
harklog_add_test(NAME test_keychain SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_keychain.cpp
  LIBS harklog_platform_keychain LABELS keyring dbus)
add_test(NAME test_keychain_unusable COMMAND test_keychain)
set_tests_properties(test_keychain_unusable PROPERTIES LABELS "keyring;dbus" TIMEOUT 120
  ENVIRONMENT "HARKLOG_KEYCHAIN_TEST=unusable")
# The keyring is one per session: tests that write its items take turns.
set_tests_properties(test_keychain test_keychain_unusable PROPERTIES RESOURCE_LOCK harklog_keyring)
