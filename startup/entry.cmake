# Program entry, settings and directories, the data dictionary and the installation builder.
target_sources(startup PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/globals.cpp
  ${CMAKE_CURRENT_LIST_DIR}/settings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dictionary.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mainproc.cpp
  ${CMAKE_CURRENT_LIST_DIR}/install.cpp)
target_link_libraries(startup PUBLIC framework plat_db plat_dbf plat_ntx plat_expr plat_fs plat_console
  plat_core plat_text)
