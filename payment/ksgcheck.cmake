# The checks of a hospital record's KSG statement and model version, the polytrauma test and the
# bed of a dialysis service (record steps 15 and 24).
target_sources(payment PRIVATE ${CMAKE_CURRENT_LIST_DIR}/ksgcheck.cpp)
target_link_libraries(payment PUBLIC checks)
rvmo_check_family(payment ksgcheck)
