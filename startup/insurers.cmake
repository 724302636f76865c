# Insurers and financing contracts, the year registers, the working year with the territory and
# MO browses, and the register screens.
target_sources(startup PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/insurers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/registers.cpp)
