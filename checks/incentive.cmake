# The check of the regional incentive block.
target_sources(checks PRIVATE ${CMAKE_CURRENT_LIST_DIR}/incentive.cpp)
rvmo_check_family(checks incentive)
