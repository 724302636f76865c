# The checks of results and outcomes of care.
target_sources(checks PRIVATE ${CMAKE_CURRENT_LIST_DIR}/results.cpp)
rvmo_check_family(checks results)
