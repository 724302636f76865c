# The checks of the workers, devices, COVID-19 drugs and weight of a record (record step 41).
target_sources(checks PRIVATE ${CMAKE_CURRENT_LIST_DIR}/workers.cpp)
rvmo_check_family(checks workers)
