harklog_add_test(NAME test_desktop_entry SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_desktop_entry.cpp
  LIBS Qt6::Core LABELS x11)
target_compile_definitions(test_desktop_entry PRIVATE
  HARKLOG_BINARY="$<TARGET_FILE:harklog>"
  HARKLOG_DESKTOP_FILE="${PROJECT_SOURCE_DIR}/src/ui/app/org.harklog.Harklog.desktop")
add_dependencies(test_desktop_entry harklog)
