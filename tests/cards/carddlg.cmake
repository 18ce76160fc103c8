marqelo_add_test(tst_cardstore SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_cardstore.cpp ${CMAKE_CURRENT_LIST_DIR}/CardFixture.h LIBS marqelo_cards)
# Another program holding a transaction while Save runs.
add_dependencies(tst_cardstore card_adder)
marqelo_add_test(tst_ccarddlg SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_ccarddlg.cpp ${CMAKE_CURRENT_LIST_DIR}/CardFixture.h LIBS marqelo_cards_widgets WIDGETS)
# Add stores its files through the real copy program.
add_dependencies(tst_ccarddlg movrel)
# Add and Save of whole cards, with other workstations as processes and the real copy program.
marqelo_add_test(tst_cardwriter SERVER SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_cardwriter.cpp ${CMAKE_CURRENT_LIST_DIR}/CardFixture.h LIBS marqelo_cards)
add_dependencies(tst_cardwriter movrel card_adder)
# Add and Save without windows: the steps around the lock and what the user is told.
marqelo_add_test(tst_cardactions SERVER SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_cardactions.cpp ${CMAKE_CURRENT_LIST_DIR}/CardFixture.h LIBS marqelo_cards)
add_dependencies(tst_cardactions movrel)
