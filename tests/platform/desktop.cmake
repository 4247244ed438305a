harklog_add_test(NAME test_desktop SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_desktop.cpp
                 LIBS harklog_platform_desktop Qt6::DBus LABELS dbus x11)
