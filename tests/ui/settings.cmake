# The settings window: its models alone, then the window by objectName.
# Both write the session keyring's items, so they take turns with the other keyring tests.
harklog_add_test(NAME test_settings_models SOURCES ${CMAKE_CURRENT_LIST_DIR}/settings/test_settings_models.cpp
  LIBS harklog_settings_models LABELS unit keyring)
set_tests_properties(test_settings_models PROPERTIES RESOURCE_LOCK harklog_keyring)
harklog_add_test(NAME test_settings_window SOURCES ${CMAKE_CURRENT_LIST_DIR}/settings/test_settings_window.cpp
  LIBS harklog_settings_views Qt6::Widgets LABELS ui keyring http)
set_tests_properties(test_settings_window PROPERTIES RESOURCE_LOCK harklog_keyring ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
