# The report view: the background loader (logic) and the report window.
target_sources(marqelo_search PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ReportLoader.cpp
)
target_sources(marqelo_search PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ReportFiles.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ReportTexts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DesktopOpener.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ReportOrder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ReportMatches.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ReportCsv.cpp
)
# The CSV export's field writer (libcsv-dev: a static library and csv.h).
find_path(CSV_INCLUDE_DIR csv.h REQUIRED)
find_library(CSV_LIBRARY NAMES libcsv.a csv REQUIRED)
target_include_directories(marqelo_search PRIVATE ${CSV_INCLUDE_DIR})
target_link_libraries(marqelo_search PRIVATE ${CSV_LIBRARY})
target_sources(marqelo_search_widgets PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/CFReport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CCopyToFolderDlg.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ReportCellDelegate.cpp
)
# COM/Text.txt hand-off and the copy program launcher.
target_link_libraries(marqelo_search_widgets PUBLIC marqelo_cards)
