# Tariff look-ups and the tariff size; they stand on the additional-tariff unit of checks/.
target_sources(payment PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ksgref.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tariffs.cpp)
target_link_libraries(payment PUBLIC checks)
