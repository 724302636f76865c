# Coefficients, permitted tariff codes, sums to withhold and plans.
target_sources(startup PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/koef.cpp
  ${CMAKE_CURRENT_LIST_DIR}/editcommon.cpp
  ${CMAKE_CURRENT_LIST_DIR}/koefedit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/licenz.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sums.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sumsfact.cpp
  ${CMAKE_CURRENT_LIST_DIR}/plans.cpp
  ${CMAKE_CURRENT_LIST_DIR}/editors.cpp)
