# The card's attachment grid, class list and class picker, with their widget-free rules.
target_sources(marqelo_cards PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/AttachmentPicking.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ClassListRules.cpp
)
target_sources(marqelo_cards_widgets PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/CardFilesGrid.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CardClassList.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CClassPickerDlg.cpp
)
