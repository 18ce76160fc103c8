# The report view's icon table (extension -> COM/ICONS picture).
target_sources(marqelo_search PRIVATE ${CMAKE_CURRENT_LIST_DIR}/ReportIcons.cpp)
