# The browser view: its decisions, and the window on the web engine (sandbox off under test,
# where it may run as root).
marqelo_add_test(tst_browseraddress SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_browseraddress.cpp LIBS marqelo_search)
marqelo_add_test(tst_cbrow SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_cbrow.cpp LIBS marqelo_browser WIDGETS)
set_property(TEST tst_cbrow APPEND PROPERTY ENVIRONMENT "QTWEBENGINE_DISABLE_SANDBOX=1")
# The help page is read from the installation medium, as setup installs it.
add_dependencies(tst_cbrow marqelo-medium)
# The same window as an ordinary user, with the engine's sandbox on: the tests run as root in
# CI, where the script makes such a user and runs the program as it.
add_test(NAME tst_cbrow_sandboxed
  COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/run-unprivileged.sh $<TARGET_FILE:tst_cbrow>
          sandboxIsOnForAnOrdinaryUser localPageReadsNothingAndSendsNothing savedPageGoesIntoTheCard)
set_tests_properties(tst_cbrow_sandboxed PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300 SKIP_RETURN_CODE 77)
