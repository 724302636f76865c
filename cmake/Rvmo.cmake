# Helpers shared by every folder's CMakeLists.txt.
#
#   rvmo_library(NAME SOURCES a.cpp b.cpp DEPS other_lib ...)
#     a static library whose headers are included by their path from the source root
#     ("platform/text/cp866.hpp").
#   rvmo_test(NAME SOURCES a_test.cpp DEPS lib ... [LABELS x])
#     a GoogleTest executable registered with CTest (tests discovered one by one).
#   rvmo_bench(NAME SOURCES a_bench.cpp DEPS lib ...)
#     a Google Benchmark executable; built when the library is present, never run by CTest.

set(RVMO_WARNINGS -Wall -Wextra)

function(rvmo_library name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${RVMO_WARNINGS})
  target_link_libraries(${name} PUBLIC ${A_DEPS})
endfunction()

include(GoogleTest)
function(rvmo_test name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS;LABELS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${RVMO_WARNINGS})
  target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gtest GTest::gtest_main Threads::Threads)
  target_compile_definitions(${name} PRIVATE
    RVMO_SOURCE_DIR="${PROJECT_SOURCE_DIR}" RVMO_BINARY_DIR="${PROJECT_BINARY_DIR}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS "${A_LABELS}")
endfunction()

function(rvmo_bench name)
  if(NOT TARGET benchmark::benchmark)
    return()
  endif()
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${RVMO_WARNINGS})
  target_link_libraries(${name} PRIVATE ${A_DEPS} benchmark::benchmark Threads::Threads)
endfunction()

# rvmo_check_family(LIBRARY FAMILY)
#   keeps a check family's object file (one that holds RVMO_CHECK_FAMILY(FAMILY) and registers its
#   checks by name) in every link that uses LIBRARY: nothing calls the family directly, so without
#   this the linker would leave its registrations out of the static library's users.
function(rvmo_check_family lib family)
  target_link_options(${lib} INTERFACE "LINKER:--undefined=rvmo_check_family_${family}")
endfunction()
