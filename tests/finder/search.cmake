marqelo_add_test(tst_CFileSearcher SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_CFileSearcher.cpp LIBS marqelo_finder)
# Documents are read through the text extractor, on the card tests' Word and OpenDocument files.
add_dependencies(tst_CFileSearcher wrindo)
target_compile_definitions(tst_CFileSearcher PRIVATE DOCUMENTS_DIR="${CMAKE_CURRENT_LIST_DIR}/../cards/data")
marqelo_add_test(tst_FileSearchRun SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_FileSearchRun.cpp LIBS marqelo_finder)
marqelo_add_test(tst_FoundFilesList SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_FoundFilesList.cpp LIBS marqelo_finder)
marqelo_add_test(tst_cfindincomputerdlg SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_cfindincomputerdlg.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/../cards/CardFixture.h
  LIBS marqelo_finder_widgets marqelo_cards_widgets WIDGETS OFFICE_SCREEN)
add_dependencies(tst_cfindincomputerdlg wrindo)
target_compile_definitions(tst_cfindincomputerdlg PRIVATE DOCUMENTS_DIR="${CMAKE_CURRENT_LIST_DIR}/../cards/data")
marqelo_add_test(tst_FileProperties SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_FileProperties.cpp LIBS marqelo_finder)
