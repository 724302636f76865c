# The checks of the removal field, sanctions and acts.
target_sources(checks PRIVATE ${CMAKE_CURRENT_LIST_DIR}/sanctions.cpp)
rvmo_check_family(checks sanctions)
