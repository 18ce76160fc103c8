# The file-information window (dialog 169).
target_sources(marqelo_baskets_widgets PRIVATE ${CMAKE_CURRENT_LIST_DIR}/CFileInfoDlg.cpp)
