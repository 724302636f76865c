# Dispensary examinations and check-ups: case attributes, the case pass, tariffs and sums.
target_sources(payment PRIVATE ${CMAKE_CURRENT_LIST_DIR}/dispensary.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dispensary_case.cpp)
target_link_libraries(payment PUBLIC checks)
rvmo_check_family(payment dispensary)
