# The basket window (form 101): reading the index and texts, thumbnails, printing, the view.
target_sources(marqelo_baskets PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/BasketFileStamp.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BasketReader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BasketTextReader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BasketTexts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BasketThumbnailer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BasketPrinting.cpp
)
target_sources(marqelo_baskets_widgets PRIVATE ${CMAKE_CURRENT_LIST_DIR}/CFV.cpp)
target_link_libraries(marqelo_baskets_widgets PUBLIC marqelo_search_widgets marqelo_users_widgets marqelo_cards_widgets)
