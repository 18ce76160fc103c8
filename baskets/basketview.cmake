# The basket window (form 101): reading the index and texts, following the index, thumbnails,
# the menus' choice and commands, printing (logic), and the window with its grids.
target_sources(marqelo_baskets PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/BasketArchivedMarks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BasketCommands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BasketDrop.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BasketFileStamp.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BasketLiveUpdate.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BasketMenuChoice.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BasketReader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BasketTextReader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BasketTexts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BasketThumbnailCache.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BasketThumbnailer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BasketPrinting.cpp
)
# The picture extensions (thumbnail tries) come from the report's printing rules; the card's
# row types and text hand-off from the cards' logic.
target_link_libraries(marqelo_baskets PUBLIC marqelo_search marqelo_cards)
# The archived marks are looked up on a worker thread.
find_package(Qt6 REQUIRED COMPONENTS Concurrent)
target_link_libraries(marqelo_baskets PRIVATE Qt6::Concurrent)
target_sources(marqelo_baskets_widgets PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/BasketGrids.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BasketImageRows.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CFV.cpp
)
target_link_libraries(marqelo_baskets_widgets PUBLIC marqelo_search_widgets marqelo_users_widgets marqelo_cards_widgets)
