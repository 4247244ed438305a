harklog_add_test(NAME test_playback SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_playback.cpp
  LIBS harklog_platform_playback LABELS pulse media)
