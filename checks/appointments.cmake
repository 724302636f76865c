# The check of the appointments after an examination.
target_sources(checks PRIVATE ${CMAKE_CURRENT_LIST_DIR}/appointments.cpp)
rvmo_check_family(checks appointments)
