# The payment statements: rows and parts, the statement engine with its sources, and the
# consolidated statement (mode 10).
target_sources(reports PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/statement.cpp
  ${CMAKE_CURRENT_LIST_DIR}/stmtengine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/stmtsources.cpp
  ${CMAKE_CURRENT_LIST_DIR}/svod10.cpp
  ${CMAKE_CURRENT_LIST_DIR}/polycols.cpp
  ${CMAKE_CURRENT_LIST_DIR}/hospcols.cpp
  ${CMAKE_CURRENT_LIST_DIR}/stmtmaps.cpp
  ${CMAKE_CURRENT_LIST_DIR}/stmtlayout.cpp
  ${CMAKE_CURRENT_LIST_DIR}/stmtoutput.cpp)
target_link_libraries(reports PUBLIC checks recvcore)
rvmo_report_unit(reports svod10)
rvmo_report_unit(reports polycols)
rvmo_report_unit(reports hospcols)
rvmo_report_unit(reports stmtmaps)
rvmo_report_unit(reports stmtoutput)
