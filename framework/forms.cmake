# Forms, the input field, the text editor and word wrap.
target_sources(framework PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/wrap.cpp
  ${CMAKE_CURRENT_LIST_DIR}/getfield.cpp
  ${CMAKE_CURRENT_LIST_DIR}/editor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/form.cpp)
target_link_libraries(framework PUBLIC plat_console plat_core plat_text plat_expr)
