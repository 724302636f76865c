# Person and policy checks.
target_sources(checks PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/person.cpp
  ${CMAKE_CURRENT_LIST_DIR}/policy.cpp)
rvmo_check_family(checks person)
rvmo_check_family(checks policy)
