# The card dialog, its form, and the card-level reads and writes behind it: Add and Save
# (CardActions) store through CardWriter and queue the new pictures for reading.
target_sources(marqelo_cards PRIVATE ${CMAKE_CURRENT_LIST_DIR}/CardStore.cpp ${CMAKE_CURRENT_LIST_DIR}/CardMerge.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CardWriter.cpp ${CMAKE_CURRENT_LIST_DIR}/CardActions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CardDescriptionFill.cpp)
target_link_libraries(marqelo_cards PUBLIC marqelo_ocr)
target_sources(marqelo_cards_widgets PRIVATE ${CMAKE_CURRENT_LIST_DIR}/CCardDlg.cpp ${CMAKE_CURRENT_LIST_DIR}/CardForm.cpp)
