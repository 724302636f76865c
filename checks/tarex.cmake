# Additional tariffs and the small tariff services; the field access by name the tariff and sum
# rules share.
target_sources(checks PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/recfields.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tarex.cpp)
