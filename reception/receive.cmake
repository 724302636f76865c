# The receive itself: the record set-up, the insurer checks of a record and the receive driver.
target_sources(reception PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/insurer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/setup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/driver.cpp)
rvmo_check_family(reception insurer)
rvmo_check_family(reception setup)
