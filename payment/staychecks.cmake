# The stay step of the record loop: the stay summary and the checks of the beds of a stay.
target_sources(payment PRIVATE ${CMAKE_CURRENT_LIST_DIR}/staychecks.cpp)
rvmo_check_family(payment staychecks)
