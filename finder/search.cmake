# Search in the computer: the search engine, its worker-thread run and the result list.
target_sources(marqelo_finder PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/FileSearchCriteria.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FileNameBytes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NamePattern.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ContainedText.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DocumentTextReader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CFileSearcher.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FileSearchRun.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FoundFilesList.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FileProperties.cpp
)
target_link_libraries(marqelo_finder PUBLIC marqelo_common)
target_sources(marqelo_finder_widgets PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/CFindInComputerDlg.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CFilePropertiesDlg.cpp
)
target_link_libraries(marqelo_finder_widgets PUBLIC marqelo_search marqelo_common_widgets Qt6::Widgets)
