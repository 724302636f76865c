# The check harness: the check environment, the registry and the fixed order of the record steps,
# the record tail and the counters of the sums pass.
target_sources(checks PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/harness.cpp
  ${CMAKE_CURRENT_LIST_DIR}/order.cpp)

