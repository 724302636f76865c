# Register-wide passes: the duplicate passes, the case and appeal totals, the texts they share.
target_sources(payment PRIVATE ${CMAKE_CURRENT_LIST_DIR}/passes.cpp)
target_link_libraries(payment PUBLIC checks)
rvmo_check_family(payment passes)
