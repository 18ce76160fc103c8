# The browser view. The web engine is heavy to build against and to load, so only this small
# library links it; the logic it decides by (BrowserAddress, LocalPageScope, BrowserSandbox)
# stays in marqelo_search.
find_package(Qt6 REQUIRED COMPONENTS WebEngineWidgets)

target_sources(marqelo_search PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/BrowserAddress.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BrowserSandbox.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LocalPageScope.cpp
)

add_library(marqelo_browser STATIC
  ${CMAKE_CURRENT_LIST_DIR}/GuardedPage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PageSaver.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CBrow.cpp
)
target_include_directories(marqelo_browser PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(marqelo_browser PUBLIC marqelo_search marqelo_cards marqelo_common_widgets Qt6::Widgets Qt6::WebEngineWidgets)
