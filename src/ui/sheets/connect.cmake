# The MCP registration sheet: its texts (model) and its dialog (view).
add_library(harklog_ui_connect_models STATIC
  ${CMAKE_CURRENT_LIST_DIR}/connect_strings.h
  ${CMAKE_CURRENT_LIST_DIR}/connect_model.h ${CMAKE_CURRENT_LIST_DIR}/connect_model.cpp
)
target_link_libraries(harklog_ui_connect_models PUBLIC harklog_pipeline harklog_platform_desktop Qt6::Gui)
include(${CMAKE_CURRENT_LIST_DIR}/connect_views.cmake)
