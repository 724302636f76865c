# The checks of visit dates, resubmission fields and hospital bed fields.
target_sources(checks PRIVATE ${CMAKE_CURRENT_LIST_DIR}/dates.cpp)
rvmo_check_family(checks dates)
