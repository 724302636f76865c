# Windows, message boxes, push buttons and pop-up menus.
target_sources(framework PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/window.cpp
  ${CMAKE_CURRENT_LIST_DIR}/msgbox.cpp
  ${CMAKE_CURRENT_LIST_DIR}/menu.cpp)
target_link_libraries(framework PUBLIC plat_console plat_text plat_core plat_expr)
