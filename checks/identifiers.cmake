# The checks of the record identifiers and links.
target_sources(checks PRIVATE ${CMAKE_CURRENT_LIST_DIR}/identifiers.cpp)
rvmo_check_family(checks identifiers)
