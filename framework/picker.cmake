# The file picker and the error block of file operations.
target_sources(framework PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/picker.cpp)
target_link_libraries(framework PUBLIC plat_console plat_core plat_text plat_fs)
