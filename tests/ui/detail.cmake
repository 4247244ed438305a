harklog_add_test(NAME test_detail_model SOURCES ${CMAKE_CURRENT_LIST_DIR}/detail/test_detail_model.cpp
                 LIBS harklog_detail_models LABELS ui)
harklog_add_test(NAME test_detail_view SOURCES ${CMAKE_CURRENT_LIST_DIR}/detail/test_detail_view.cpp
                 LIBS harklog_detail_views LABELS ui pulse)
harklog_add_test(NAME test_page_flows SOURCES ${CMAKE_CURRENT_LIST_DIR}/detail/test_page_flows.cpp
                 LIBS harklog_detail_models LABELS ui http)
harklog_add_test(NAME test_page_flow_views SOURCES ${CMAKE_CURRENT_LIST_DIR}/detail/test_page_flow_views.cpp
                 LIBS harklog_detail_views LABELS ui pulse http)
# The fake libwhisper's binding comes first, so whisper runs against it.
harklog_add_test(NAME test_page_road SOURCES ${CMAKE_CURRENT_LIST_DIR}/detail/test_page_road.cpp
                 LIBS harklog_platform_whisper_fake harklog_detail_views LABELS ui pulse http media)
harklog_add_test(NAME test_page_layout SOURCES ${CMAKE_CURRENT_LIST_DIR}/detail/test_page_layout.cpp
                 LIBS harklog_ui_app_views LABELS ui)
