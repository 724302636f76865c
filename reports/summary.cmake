# The summary forms: the output they share, form 7 (the register of financing contracts) and
# form 12 (volumes by contract).
target_sources(reports PRIVATE ${CMAKE_CURRENT_LIST_DIR}/svodout.cpp ${CMAKE_CURRENT_LIST_DIR}/summary.cpp
  ${CMAKE_CURRENT_LIST_DIR}/form7.cpp ${CMAKE_CURRENT_LIST_DIR}/form12.cpp)
rvmo_report_unit(reports form7)
rvmo_report_unit(reports form12)
