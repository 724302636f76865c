# Table access with locks and change stamps, the shared reference tables, the reference look-ups
# and the operator login.
target_sources(startup PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/access.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lookups.cpp
  ${CMAKE_CURRENT_LIST_DIR}/reftables.cpp
  ${CMAKE_CURRENT_LIST_DIR}/login.cpp)
target_link_libraries(startup PUBLIC PkgConfig::SODIUM)
