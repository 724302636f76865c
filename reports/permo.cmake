# The per-MO report of the register screens: its dialog and output, the sub-reports, and the row-grouping helpers it shares with the summary forms.
target_sources(reports PRIVATE ${CMAKE_CURRENT_LIST_DIR}/permorows.cpp ${CMAKE_CURRENT_LIST_DIR}/permoparts.cpp
               ${CMAKE_CURRENT_LIST_DIR}/permopara.cpp ${CMAKE_CURRENT_LIST_DIR}/permomdr.cpp
               ${CMAKE_CURRENT_LIST_DIR}/permoreport.cpp)
