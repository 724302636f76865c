# The summary work table, the journaled transfer into the year registers and the receive log.
target_sources(reception PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ldat.cpp
  ${CMAKE_CURRENT_LIST_DIR}/transfer.cpp)
