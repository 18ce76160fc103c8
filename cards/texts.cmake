# Card texts: storing and loading the typed texts, canned phrases, the hand-off to the outside
# editor, text extraction through wrindo, and the texts grid.
target_sources(marqelo_cards PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/CardTexts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TextExtraction.cpp
)
target_sources(marqelo_cards_widgets PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/CardTextsGrid.cpp
)
