# The acceptance protocol: the composite report, the settlement rows and their grouping, and the
# table builders of the kinds of care.
target_sources(reception PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/protocol.cpp
  ${CMAKE_CURRENT_LIST_DIR}/protocol_sp.cpp
  ${CMAKE_CURRENT_LIST_DIR}/protocol_ps.cpp)
