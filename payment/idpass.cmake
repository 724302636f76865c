# The pass over repeated record identifiers.
target_sources(payment PRIVATE ${CMAKE_CURRENT_LIST_DIR}/idpass.cpp)
rvmo_check_family(payment idpass)
