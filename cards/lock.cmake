# Card-counter lock, card numbering and the wait for the lock.
target_sources(marqelo_cards PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/CardCounterLock.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CardLockTicket.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CardLockHolder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CardCounter.cpp
)
target_sources(marqelo_cards_widgets PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/CardLockWaiter.cpp
)
