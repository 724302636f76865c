# The driver's own field rules of a record, registered in the record steps.
target_sources(reception PRIVATE ${CMAKE_CURRENT_LIST_DIR}/fieldrules.cpp)
rvmo_check_family(reception fieldrules)
