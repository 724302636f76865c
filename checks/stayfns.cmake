# The malignancy test and the service-list comparison that the hospital stays share with the
# oncology and service checks.
target_sources(checks PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/onco.cpp
  ${CMAKE_CURRENT_LIST_DIR}/services.cpp)
rvmo_check_family(checks onco)
