# The batch receive of one register file.
target_sources(startup PRIVATE ${CMAKE_CURRENT_LIST_DIR}/batch.cpp)
