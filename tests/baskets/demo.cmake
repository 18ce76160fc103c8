marqelo_add_test(tst_demobasket SOURCES tst_demobasket.cpp LIBS marqelo_common Qt6::Gui WIDGETS)
add_dependencies(tst_demobasket marqelo-demo-basket)
