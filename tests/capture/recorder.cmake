harklog_add_test(NAME test_capture_rules SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_capture_rules.cpp
  LIBS harklog_capture LABELS unit)
harklog_add_test(NAME test_meeting_recorder SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_meeting_recorder.cpp
  LIBS harklog_capture Qt6::Network LABELS pulse)
pkg_check_modules(XCB_TEST REQUIRED IMPORTED_TARGET xcb)
harklog_add_test(NAME test_screen_sampler SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_screen_sampler.cpp
  LIBS harklog_capture Qt6::Widgets PkgConfig::XCB_TEST LABELS x11)
harklog_add_test(NAME test_covered_without_composite
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_covered_without_composite.cpp LIBS harklog_capture LABELS x11)
harklog_add_test(NAME test_slide_text SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_slide_text.cpp
  LIBS harklog_capture LABELS media)
add_executable(recording_child ${CMAKE_CURRENT_LIST_DIR}/recording_child.cpp)
target_link_libraries(recording_child PRIVATE harklog_capture)
harklog_add_test(NAME test_crash_recovery SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_crash_recovery.cpp
  LIBS harklog_capture LABELS pulse)
target_compile_definitions(test_crash_recovery PRIVATE HARKLOG_RECORDING_CHILD="$<TARGET_FILE:recording_child>")
add_dependencies(test_crash_recovery recording_child)
