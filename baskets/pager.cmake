# Paging and live-update positions of the basket view.
target_sources(marqelo_baskets PRIVATE ${CMAKE_CURRENT_LIST_DIR}/BasketPager.cpp)
