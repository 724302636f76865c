# Register-wide passes and the texts they share.
target_sources(payment PRIVATE ${CMAKE_CURRENT_LIST_DIR}/passes.cpp)
