# The error table, the error-code look-up and the error lists (the check families write them).
target_sources(recvcore PRIVATE ${CMAKE_CURRENT_LIST_DIR}/errtable.cpp)
