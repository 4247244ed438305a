add_library(harklog_ui_connect_views STATIC
  ${CMAKE_CURRENT_LIST_DIR}/connect_sheet.h ${CMAKE_CURRENT_LIST_DIR}/connect_sheet.cpp
)
target_link_libraries(harklog_ui_connect_views PUBLIC harklog_ui_connect_models harklog_components_views Qt6::Widgets)
