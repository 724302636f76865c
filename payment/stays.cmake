# Hospital stays, the cases within a stay and the KSG grouper, with their steps of the record loop.
target_sources(payment PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/stays.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cases.cpp
  ${CMAKE_CURRENT_LIST_DIR}/grouper.cpp
  ${CMAKE_CURRENT_LIST_DIR}/staysteps.cpp)
rvmo_check_family(payment stays)
