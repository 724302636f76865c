# Tagged blocks of a record (the tag reading every tagged check uses), the additional-data field,
# the oncology case blocks and the oncology services with their drugs and injections (the
# malignancy test and the case blocks, onco.cpp, are listed with the stay functions).
target_sources(checks PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/tags.cpp
  ${CMAKE_CURRENT_LIST_DIR}/natadd.cpp
  ${CMAKE_CURRENT_LIST_DIR}/oncousl.cpp)
rvmo_check_family(checks natadd)
rvmo_check_family(checks oncousl)
