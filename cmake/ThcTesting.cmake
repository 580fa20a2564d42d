# GoogleTest for every tree. Natively Debian's libgtest-dev is used; for the
# mingw trees GoogleTest is built from Debian's sources in /usr/src/googletest.
if(WIN32)
  if(EXISTS /usr/src/googletest/CMakeLists.txt)
    set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
    add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  endif()
else()
  find_package(GTest REQUIRED)
endif()

# thc_add_gtest(name SOURCES... [LIBS ...]): one test program, one ctest entry.
# Windows test programs run under Wine through CMAKE_CROSSCOMPILING_EMULATOR.
function(thc_add_gtest name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;ARGS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  if(WIN32)
    target_link_libraries(${name} PRIVATE gtest gtest_main ${T_LIBS})
  else()
    target_link_libraries(${name} PRIVATE GTest::gtest GTest::gtest_main ${T_LIBS})
  endif()
  target_link_libraries(${name} PRIVATE thc_warnings)
  add_test(NAME ${name} COMMAND ${name} ${T_ARGS})
  # A case that skips inside the program shows as skipped in ctest's summary.
  set_tests_properties(${name} PROPERTIES SKIP_REGULAR_EXPRESSION "[[]  SKIPPED []]")
endfunction()
