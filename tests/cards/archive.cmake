# Archiving of attached files: the copy-order codec, ArchiveFiles, the copy program and its launcher.
marqelo_add_test(tst_filecopyrecord SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_filecopyrecord.cpp LIBS marqelo_common)
marqelo_add_test(tst_archivefiles SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_archivefiles.cpp LIBS marqelo_cards)
marqelo_add_test(tst_movrel SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_movrel.cpp LIBS marqelo_cards)
add_dependencies(tst_movrel movrel)
target_compile_definitions(tst_movrel PRIVATE MOVREL_PROGRAM="$<TARGET_FILE:movrel>")
