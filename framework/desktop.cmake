# Start-up, palettes, desktop, status line and the small services of the framework.
target_sources(framework PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/state.cpp
  ${CMAKE_CURRENT_LIST_DIR}/desktop.cpp
  ${CMAKE_CURRENT_LIST_DIR}/services.cpp)
target_link_libraries(framework PUBLIC plat_console plat_core plat_text plat_fs plat_proc plat_db)
