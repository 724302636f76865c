# The checks of polyclinic appeals, dialysis cases, the appeal flag and the planned next visit.
target_sources(checks PRIVATE ${CMAKE_CURRENT_LIST_DIR}/visits.cpp)
rvmo_check_family(checks visits)
