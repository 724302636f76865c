# Record sums and case coefficients.
target_sources(payment PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/sums.cpp
  ${CMAKE_CURRENT_LIST_DIR}/coefficients.cpp)
