# Printing of the report view: the page logic and the print-preview window.
target_sources(marqelo_search PRIVATE ${CMAKE_CURRENT_LIST_DIR}/ReportPrinting.cpp)
target_sources(marqelo_search_widgets PRIVATE ${CMAKE_CURRENT_LIST_DIR}/CViewPrintPreview.cpp)
target_link_libraries(marqelo_search_widgets PUBLIC Qt6::PrintSupport)
