# Context help: the help context stack, the help file and the help window with its editor.
target_sources(framework PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/help.cpp)
target_link_libraries(framework PUBLIC plat_console plat_core plat_text plat_fs)
