# The card dialog and the card-level reads and writes behind it.
target_sources(marqelo_cards PRIVATE ${CMAKE_CURRENT_LIST_DIR}/CardStore.cpp ${CMAKE_CURRENT_LIST_DIR}/CardMerge.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CardWriter.cpp)
target_sources(marqelo_cards_widgets PRIVATE ${CMAKE_CURRENT_LIST_DIR}/CCardDlg.cpp)
target_link_libraries(marqelo_cards_widgets PUBLIC marqelo_ocr)
