# The checks of the ambulance call card.
target_sources(checks PRIVATE ${CMAKE_CURRENT_LIST_DIR}/callcard.cpp)
rvmo_check_family(checks callcard)
