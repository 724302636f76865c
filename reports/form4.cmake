# Form 4 "Итоги за период": the row names by grouping, the driver (mode 4) and its sections.
target_sources(reports PRIVATE ${CMAKE_CURRENT_LIST_DIR}/form4names.cpp ${CMAKE_CURRENT_LIST_DIR}/form4.cpp
  ${CMAKE_CURRENT_LIST_DIR}/form4sections.cpp ${CMAKE_CURRENT_LIST_DIR}/form4hosp.cpp
  ${CMAKE_CURRENT_LIST_DIR}/form4dayvol.cpp ${CMAKE_CURRENT_LIST_DIR}/form4hmp.cpp)
target_link_libraries(reports PUBLIC recvcore)
rvmo_report_unit(reports form4)
