harklog_add_test(NAME test_whisper_binding SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_whisper_binding.cpp
                 LIBS harklog_platform_whisper_fake LABELS unit)
