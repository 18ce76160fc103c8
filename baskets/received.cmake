# The folder sheet (received files, baskets without index, picked folders): its rules and
# background loader (logic) and the window CFT.
target_sources(marqelo_baskets PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/FolderSheet.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FolderSheetLoader.cpp
)
target_link_libraries(marqelo_baskets PUBLIC marqelo_cards marqelo_finder marqelo_users)
target_sources(marqelo_baskets_widgets PRIVATE ${CMAKE_CURRENT_LIST_DIR}/CFT.cpp)
target_link_libraries(marqelo_baskets_widgets PUBLIC marqelo_users_widgets marqelo_search Qt6::PrintSupport)
