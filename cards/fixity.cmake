# Fixity of the stored files: their digests (ITEMDIGEST of Arch.db), the seal of a full volume
# and the audit. A library of its own, so that the copy program and marqelo-admin take only this.
add_library(marqelo_fixity STATIC
  ${CMAKE_CURRENT_LIST_DIR}/ItemDigests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VolumeSeal.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ArchiveAudit.cpp
)
target_include_directories(marqelo_fixity PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(marqelo_fixity PUBLIC marqelo_common marqelo_db Qt6::Core Qt6::Sql)
target_link_libraries(marqelo_cards PUBLIC marqelo_fixity)

# The administrators' audit window.
target_sources(marqelo_cards_widgets PRIVATE ${CMAKE_CURRENT_LIST_DIR}/CArchiveAuditDlg.cpp)
