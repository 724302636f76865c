# The form-9 statement of the older years (mode 9).
target_sources(reports PRIVATE ${CMAKE_CURRENT_LIST_DIR}/form9.cpp)
rvmo_report_unit(reports form9)
