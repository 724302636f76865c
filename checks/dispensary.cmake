# The checks of dispensary examinations, check-ups and polyclinic visit fields.
target_sources(checks PRIVATE ${CMAKE_CURRENT_LIST_DIR}/dispensary.cpp)
rvmo_check_family(checks dispfields)
