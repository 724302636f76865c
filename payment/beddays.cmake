# The check of the procedure count BED_DAY (record step 23).
target_sources(payment PRIVATE ${CMAKE_CURRENT_LIST_DIR}/beddays.cpp)
target_link_libraries(payment PUBLIC checks)
rvmo_check_family(payment beddays)
