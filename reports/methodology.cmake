# The indices methodology of the older years: form 8 (mode 8) and the finishing steps.
target_sources(reports PRIVATE ${CMAKE_CURRENT_LIST_DIR}/methodology.cpp)
rvmo_report_unit(reports methodology)
