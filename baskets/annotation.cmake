# The basket annotation reader ("@AFPs@"), shared by the basket views and the file-information window.
target_sources(marqelo_baskets PRIVATE ${CMAKE_CURRENT_LIST_DIR}/BasketAnnotation.cpp)
