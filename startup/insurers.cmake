# Insurers and financing contracts, the year registers, the working year with the territory and
# MO browses, and the register screens.
target_sources(startup PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/insurers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/contracts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/registers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/workyear.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lpubrowse.cpp
  ${CMAKE_CURRENT_LIST_DIR}/regscreen.cpp
  ${CMAKE_CURRENT_LIST_DIR}/standins.cpp)
