# Card texts, text extraction and the outside programs wrindo and textpad.
marqelo_add_test(tst_cardtexts SOURCES tst_cardtexts.cpp LIBS marqelo_cards)
marqelo_add_test(tst_textextraction SOURCES tst_textextraction.cpp LIBS marqelo_cards)
add_dependencies(tst_textextraction wrindo)
marqelo_add_test(tst_wrindo SOURCES tst_wrindo.cpp LIBS wrindo_text)
add_dependencies(tst_wrindo wrindo)
target_compile_definitions(tst_wrindo PRIVATE TEXTS_DATA_DIR="${CMAKE_CURRENT_LIST_DIR}/data")
marqelo_add_test(tst_cardtextsgrid SOURCES tst_cardtextsgrid.cpp LIBS marqelo_cards_widgets WIDGETS)
marqelo_add_test(tst_textpad SOURCES tst_textpad.cpp LIBS textpad_window WIDGETS OFFICE_SCREEN)
