# The checks of the care condition, payment method, kind and form of care.
target_sources(checks PRIVATE ${CMAKE_CURRENT_LIST_DIR}/carekind.cpp)
rvmo_check_family(checks carekind)
