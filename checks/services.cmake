# The service, criteria and drug-mode checks (services.cpp is built with the stay functions), the
# diagnosis checks and the federal service codes.
target_sources(checks PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/diagnoses.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fedcodes.cpp)
rvmo_check_family(checks services)
rvmo_check_family(checks diagnoses)
rvmo_check_family(checks fedcodes)
