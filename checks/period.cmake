# The earlier-period kind and the planned next visit of a record.
target_sources(checks PRIVATE ${CMAKE_CURRENT_LIST_DIR}/period.cpp)
