# The report view: the background loader (logic) and the report window.
target_sources(marqelo_search PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ReportLoader.cpp
)
