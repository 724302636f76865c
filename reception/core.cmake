# The receive state and the shared check functions.
target_sources(reception_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/state.cpp
  ${CMAKE_CURRENT_LIST_DIR}/checkfn.cpp)
