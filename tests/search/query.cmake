# Tests of the archive search: the query over a real database, its diagnostic file, the dialog.
marqelo_add_test(tst_archivequery SERVER SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_archivequery.cpp ${CMAKE_CURRENT_LIST_DIR}/SearchFixture.h LIBS marqelo_search)
marqelo_add_test(tst_lastqueryfile SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_lastqueryfile.cpp LIBS marqelo_search)
marqelo_add_test(tst_carchivesearchdlg SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_carchivesearchdlg.cpp ${CMAKE_CURRENT_LIST_DIR}/SearchFixture.h LIBS marqelo_search_widgets WIDGETS)
