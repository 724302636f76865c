# Report output: the report generator, the print settings with the report text file, the viewer
# with saving and printing.
target_sources(framework PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/report.cpp
  ${CMAKE_CURRENT_LIST_DIR}/prnset.cpp
  ${CMAKE_CURRENT_LIST_DIR}/viewer.cpp)
target_link_libraries(framework PUBLIC plat_db plat_dbf plat_fs plat_core plat_text plat_console plat_proc)
