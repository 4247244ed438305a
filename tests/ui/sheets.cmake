harklog_add_test(NAME test_connect_model SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_connect_model.cpp
  LIBS harklog_ui_connect_models LABELS unit)
harklog_add_test(NAME test_confirm_sheets SOURCES ${CMAKE_CURRENT_LIST_DIR}/sheets/test_confirm_sheets.cpp
  LIBS harklog_sheets_views Qt6::Widgets LABELS ui keyring http)
set_tests_properties(test_confirm_sheets PROPERTIES RESOURCE_LOCK harklog_keyring ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
harklog_add_test(NAME test_ask_sheet SOURCES ${CMAKE_CURRENT_LIST_DIR}/sheets/test_ask_sheet.cpp
  LIBS harklog_sheets_views Qt6::Widgets LABELS ui)
set_tests_properties(test_ask_sheet PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
harklog_add_test(NAME test_setup_sheet SOURCES ${CMAKE_CURRENT_LIST_DIR}/sheets/test_setup_sheet.cpp
  LIBS harklog_sheets_views Qt6::Widgets LABELS ui pulse http)
set_tests_properties(test_setup_sheet PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
# The ask sheet opened by the application's Ctrl+K.
harklog_add_test(NAME test_ask_prefill SOURCES ${CMAKE_CURRENT_LIST_DIR}/sheets/test_ask_prefill.cpp
  LIBS harklog_ui_app_views Qt6::Widgets LABELS ui)
set_tests_properties(test_ask_prefill PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
# A question asked with Ctrl+K, answered through the companion server by a
# stand-in `claude` built on the official MCP client (skips without node or it).
harklog_add_test(NAME test_ask_library SOURCES ${CMAKE_CURRENT_LIST_DIR}/sheets/test_ask_library.cpp
  LIBS harklog_ui_app_views Qt6::Widgets LABELS ui)
target_compile_definitions(test_ask_library PRIVATE SDK_CLIENT_DIR="${PROJECT_SOURCE_DIR}/tests/tools/sdk_client")
add_dependencies(test_ask_library quorvix-mcp)
set_tests_properties(test_ask_library PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
