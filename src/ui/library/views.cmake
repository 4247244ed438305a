add_library(harklog_ui_library_views STATIC
  ${CMAKE_CURRENT_LIST_DIR}/sidebar_view.h ${CMAKE_CURRENT_LIST_DIR}/sidebar_view.cpp
)
target_link_libraries(harklog_ui_library_views PUBLIC harklog_ui_library_models harklog_capture
  harklog_components_views Qt6::Widgets)
