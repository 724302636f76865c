# Form 4 "Итоги за период": the row names by grouping (its driver and sections follow).
target_sources(reports PRIVATE ${CMAKE_CURRENT_LIST_DIR}/form4names.cpp)
target_link_libraries(reports PUBLIC recvcore)
