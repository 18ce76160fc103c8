# Fixity of the stored files: the audit, the seal of full volumes and marqelo-admin; the copy
# steps of the copy program in-process, where their order can be watched.
marqelo_add_test(tst_archiveaudit SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_archiveaudit.cpp LIBS marqelo_fixity)
add_dependencies(tst_archiveaudit marqelo-admin)
target_compile_definitions(tst_archiveaudit PRIVATE MARQELO_ADMIN="$<TARGET_FILE:marqelo-admin>")

marqelo_add_test(tst_itemcopier SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_itemcopier.cpp
  ${PROJECT_SOURCE_DIR}/tools/movrel/ItemCopier.cpp ${PROJECT_SOURCE_DIR}/tools/movrel/RunTemporaries.cpp
  LIBS marqelo_common)
target_include_directories(tst_itemcopier PRIVATE ${PROJECT_SOURCE_DIR}/tools/movrel)

marqelo_add_test(tst_carchiveauditdlg SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_carchiveauditdlg.cpp LIBS marqelo_cards_widgets WIDGETS)
