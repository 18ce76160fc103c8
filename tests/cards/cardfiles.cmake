marqelo_add_test(tst_cardfiles SOURCES tst_cardfiles.cpp LIBS marqelo_cards)
