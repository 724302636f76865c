# The pop-up calculator.
target_sources(framework PRIVATE ${CMAKE_CURRENT_LIST_DIR}/calc.cpp)
