marqelo_add_test(tst_cardstore SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_cardstore.cpp ${CMAKE_CURRENT_LIST_DIR}/CardFixture.h LIBS marqelo_cards)
marqelo_add_test(tst_ccarddlg SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_ccarddlg.cpp ${CMAKE_CURRENT_LIST_DIR}/CardFixture.h LIBS marqelo_cards_widgets WIDGETS)
# Add stores its files through the real copy program.
add_dependencies(tst_ccarddlg movrel)
