# The receive state, the shared check functions and the classifier look-ups.
target_sources(reception_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/state.cpp
  ${CMAKE_CURRENT_LIST_DIR}/checkfn.cpp
  ${CMAKE_CURRENT_LIST_DIR}/classifiers.cpp)
