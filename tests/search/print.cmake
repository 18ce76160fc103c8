# Tests of report printing: the page rules and spooler hand-off, and printing from the window
# (PDF output, the preview window).
marqelo_add_test(tst_reportprinting SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_reportprinting.cpp LIBS marqelo_search)
marqelo_add_test(tst_cfreportprint SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_cfreportprint.cpp ${CMAKE_CURRENT_LIST_DIR}/ReportFixture.h LIBS marqelo_search_widgets WIDGETS)
