# Browse tables: the list screens over one work area.
target_sources(framework PRIVATE ${CMAKE_CURRENT_LIST_DIR}/browse.cpp)
target_link_libraries(framework PUBLIC plat_db plat_console plat_text plat_core)
