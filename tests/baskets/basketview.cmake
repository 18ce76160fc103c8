marqelo_add_test(tst_basketreader SOURCES tst_basketreader.cpp BasketFixture.h LIBS marqelo_baskets)
marqelo_add_test(tst_cfv SOURCES tst_cfv.cpp BasketFixture.h LIBS marqelo_baskets_widgets WIDGETS OFFICE_SCREEN)
