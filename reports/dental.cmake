# The dental statement (mode 11).
target_sources(reports PRIVATE ${CMAKE_CURRENT_LIST_DIR}/dental.cpp)
rvmo_report_unit(reports dental)
