# The Slack and automation confirmations, the ask sheet and the first-run
# setup: models without widgets, and their sheets.
add_library(harklog_sheets_models STATIC
  ${CMAKE_CURRENT_LIST_DIR}/sheets_strings.h
  ${CMAKE_CURRENT_LIST_DIR}/confirm_model.h ${CMAKE_CURRENT_LIST_DIR}/confirm_model.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ask_model.h ${CMAKE_CURRENT_LIST_DIR}/ask_model.cpp
  ${CMAKE_CURRENT_LIST_DIR}/setup_model.h ${CMAKE_CURRENT_LIST_DIR}/setup_model.cpp
)
target_link_libraries(harklog_sheets_models PUBLIC
  harklog_sharing harklog_pipeline harklog_capture harklog_platform_keychain harklog_platform_desktop
  QCoro6::Core Qt6::Core Qt6::Gui Qt6::Concurrent)

add_library(harklog_sheets_views STATIC
  ${CMAKE_CURRENT_LIST_DIR}/confirm_sheets.h ${CMAKE_CURRENT_LIST_DIR}/confirm_sheets.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ask_sheet.h ${CMAKE_CURRENT_LIST_DIR}/ask_sheet.cpp
  ${CMAKE_CURRENT_LIST_DIR}/setup_sheet.h ${CMAKE_CURRENT_LIST_DIR}/setup_sheet.cpp
)
target_link_libraries(harklog_sheets_views PUBLIC harklog_sheets_models harklog_settings_views harklog_components_views Qt6::Widgets)
