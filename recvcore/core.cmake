# The receive state, the shared check functions, the classifier look-ups, the MO attributes over
# time with the coefficient sets, and the period table.
target_sources(recvcore PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/state.cpp
  ${CMAKE_CURRENT_LIST_DIR}/checkfn.cpp
  ${CMAKE_CURRENT_LIST_DIR}/classifiers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/moattr.cpp
  ${CMAKE_CURRENT_LIST_DIR}/period.cpp)
