# Tests of the report view: the background loader over a real database and the window.
marqelo_add_test(tst_reportloader SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_reportloader.cpp ${CMAKE_CURRENT_LIST_DIR}/ReportFixture.h LIBS marqelo_search)
marqelo_add_test(tst_reportcsv SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_reportcsv.cpp LIBS marqelo_search)
marqelo_add_test(tst_reportfiles SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_reportfiles.cpp LIBS marqelo_search)
marqelo_add_test(tst_cfreport SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_cfreport.cpp ${CMAKE_CURRENT_LIST_DIR}/ReportFixture.h LIBS marqelo_search_widgets ${CSV_LIBRARY} WIDGETS)
# The CSV export is read back with libcsv's parser.
target_include_directories(tst_cfreport PRIVATE ${CSV_INCLUDE_DIR})
marqelo_add_test(tst_desktopopener SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_desktopopener.cpp LIBS marqelo_search)
