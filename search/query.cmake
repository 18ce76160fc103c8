# The archive search: query composition and its dialog.
target_sources(marqelo_search PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ArchiveQuery.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SearchTextIndex.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LastQueryFile.cpp
)
target_sources(marqelo_search_widgets PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/CArchiveSearchDlg.cpp
)
