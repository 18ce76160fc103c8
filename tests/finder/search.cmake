marqelo_add_test(tst_CFileSearcher SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_CFileSearcher.cpp LIBS marqelo_finder)
marqelo_add_test(tst_FileSearchRun SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_FileSearchRun.cpp LIBS marqelo_finder)
marqelo_add_test(tst_FoundFilesList SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_FoundFilesList.cpp LIBS marqelo_finder)
marqelo_add_test(tst_cfindincomputerdlg SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_cfindincomputerdlg.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/../cards/CardFixture.h
  LIBS marqelo_finder_widgets marqelo_cards_widgets WIDGETS OFFICE_SCREEN)
marqelo_add_test(tst_FileProperties SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_FileProperties.cpp LIBS marqelo_finder)
