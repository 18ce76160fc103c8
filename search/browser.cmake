# The browser view. The web engine is heavy to build against and to load, so only this small
# library links it, and the program loads it as a plugin when the first browser window is
# asked for (app/BrowserLoader); the logic it decides by (BrowserAddress, LocalPageScope,
# BrowserSandbox) stays in marqelo_search.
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

# The plugin beside the programs (build/bin, and the installation folder through the medium).
add_library(marqelo_browser_plugin MODULE ${CMAKE_CURRENT_LIST_DIR}/CBrowPlugin.cpp)
target_link_libraries(marqelo_browser_plugin PRIVATE marqelo_browser)
set_target_properties(marqelo_browser_plugin PROPERTIES
  OUTPUT_NAME marqelo-browser
  PREFIX ""
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
