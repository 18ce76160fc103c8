# The report view: the background loader (logic) and the report window.
target_sources(marqelo_search PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ReportLoader.cpp
)
target_sources(marqelo_search PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ReportFiles.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ReportTexts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DesktopOpener.cpp
)
target_sources(marqelo_search_widgets PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/CFReport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CCopyToFolderDlg.cpp
)
# COM/Text.txt hand-off and the copy program launcher.
target_link_libraries(marqelo_search_widgets PUBLIC marqelo_cards)
