# File copy and delete operations.
target_sources(marqelo_finder PRIVATE ${CMAKE_CURRENT_LIST_DIR}/CFileOps.cpp)
