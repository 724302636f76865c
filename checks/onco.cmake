# Tagged blocks of a record (the tag reading every tagged check uses), the additional-data field,
# the oncology case blocks and the oncology services with their drugs and injections.
target_sources(checks PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/tags.cpp)
