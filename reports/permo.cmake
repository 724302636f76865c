# The per-MO report of the register screens: the row-grouping helpers it shares with the summary forms.
target_sources(reports PRIVATE ${CMAKE_CURRENT_LIST_DIR}/permorows.cpp ${CMAKE_CURRENT_LIST_DIR}/permoparts.cpp)
