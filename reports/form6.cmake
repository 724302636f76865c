# Form 6, the summary of a kind of care by MO, contract, insurer and role: its engine, the
# measures by kind, the layouts and the groupings, and the empty rows the report tables share.
target_sources(reports PRIVATE ${CMAKE_CURRENT_LIST_DIR}/form6_engine.cpp ${CMAKE_CURRENT_LIST_DIR}/form6_measures.cpp
  ${CMAKE_CURRENT_LIST_DIR}/form6_layout.cpp ${CMAKE_CURRENT_LIST_DIR}/form6_output.cpp
  ${CMAKE_CURRENT_LIST_DIR}/emptyrows.cpp ${CMAKE_CURRENT_LIST_DIR}/form6_driver.cpp
  ${CMAKE_CURRENT_LIST_DIR}/form6ext.cpp)
target_link_libraries(reports PUBLIC checks)
rvmo_report_unit(reports form6)
