# Archiving of attached files: extension icons, ArchiveFiles and the copy program's launcher.
target_sources(marqelo_cards PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ExtensionIcon.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ArchiveFiles.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ArchiveItemRules.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ArchivedSources.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MovrelLauncher.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PendingCopyList.cpp
)
