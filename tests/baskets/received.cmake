marqelo_add_test(tst_foldersheet SOURCES tst_foldersheet.cpp LIBS marqelo_baskets)
marqelo_add_test(tst_cft SOURCES tst_cft.cpp LIBS marqelo_baskets_widgets WIDGETS)
