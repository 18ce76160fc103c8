# Card-counter lock, card numbering and the wait for the lock.
marqelo_add_test(tst_CardCounterLock SERVER SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_CardCounterLock.cpp LIBS marqelo_cards)
marqelo_add_test(tst_CardLockHolder SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_CardLockHolder.cpp LIBS marqelo_cards)
marqelo_add_test(tst_CardCounter SERVER SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_CardCounter.cpp LIBS marqelo_cards)
marqelo_add_test(tst_CardLockWaiter SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_CardLockWaiter.cpp LIBS marqelo_cards_widgets WIDGETS)

# The workstation stand-in that tst_CardCounterLock starts as separate processes.
add_executable(card_adder ${CMAKE_CURRENT_LIST_DIR}/card_adder.cpp)
target_link_libraries(card_adder PRIVATE marqelo_cards Qt6::Test)
set_target_properties(card_adder PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
add_dependencies(tst_CardCounterLock card_adder)
