harklog_add_test(NAME test_colors SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_colors.cpp LIBS harklog_components LABELS ui)
harklog_add_test(NAME test_component_models SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_component_models.cpp
                 LIBS harklog_components Qt6::DBus LABELS ui dbus)
harklog_add_test(NAME test_component_views SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_component_views.cpp
                 LIBS harklog_components_views LABELS ui)
harklog_add_test(NAME test_player SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_player.cpp LIBS harklog_components LABELS ui)
harklog_add_test(NAME test_reading_models SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_reading_models.cpp
                 LIBS harklog_components LABELS ui unit)
harklog_add_test(NAME test_appearance_portal SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_appearance_portal.cpp
                 LIBS harklog_components Qt6::DBus LABELS ui dbus)
# These stand in for the desktop's portal on the one test bus.
set_tests_properties(test_component_models test_appearance_portal PROPERTIES RESOURCE_LOCK desktop_portal)
