# The tariff, size, additional-tariff, level, coefficient and sum steps, registered by name.
target_sources(payment PRIVATE ${CMAKE_CURRENT_LIST_DIR}/steps.cpp)
rvmo_check_family(payment tariffs)
