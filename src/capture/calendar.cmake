# The calendar link: meeting watch, notifications, and the event of a finished
# recording; and the capture side's hooks for filing.
target_sources(harklog_capture PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/calendar_link.h ${CMAKE_CURRENT_LIST_DIR}/calendar_link.cpp
  ${CMAKE_CURRENT_LIST_DIR}/calendar_strings.h
  ${CMAKE_CURRENT_LIST_DIR}/capture_filing.h ${CMAKE_CURRENT_LIST_DIR}/capture_filing.cpp
)
target_link_libraries(harklog_capture PUBLIC harklog_platform_calendar harklog_platform_notify Qt6::Concurrent)
