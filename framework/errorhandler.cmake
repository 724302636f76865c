# The run-time error handler, its log and the call-level trace.
target_sources(framework PRIVATE ${CMAKE_CURRENT_LIST_DIR}/errorhandler.cpp)
target_link_libraries(framework PUBLIC plat_core plat_console plat_text)
