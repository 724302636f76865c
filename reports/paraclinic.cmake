# The paraclinic statement rows (engine hooks).
target_sources(reports PRIVATE ${CMAKE_CURRENT_LIST_DIR}/paraclinic.cpp)
rvmo_report_unit(reports paraclinic)
