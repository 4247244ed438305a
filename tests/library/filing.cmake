harklog_add_test(NAME test_filing SOURCES test_filing.cpp LIBS harklog_library LABELS media)
harklog_add_test(NAME test_capture_recovery SOURCES test_capture_recovery.cpp LIBS harklog_library LABELS media)
