harklog_add_test(NAME test_filing SOURCES test_filing.cpp LIBS harklog_library LABELS media)
