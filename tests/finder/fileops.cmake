marqelo_add_test(tst_CFileOps SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_CFileOps.cpp LIBS marqelo_finder)
