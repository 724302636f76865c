# Received file preparation: structure tests, work copies and work orders; what the receive shows.
target_sources(reception PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/recvui.cpp
  ${CMAKE_CURRENT_LIST_DIR}/prepare.cpp)
