# The stay type of a record.
target_sources(payment PRIVATE ${CMAKE_CURRENT_LIST_DIR}/staytype.cpp)
