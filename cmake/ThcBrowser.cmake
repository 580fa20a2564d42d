# Tests in a real browser: Debian's headless Chromium under chromedriver,
# driven by Debian's python3-selenium, which only /usr/bin/python3 sees.
# tests/browser/browser.py is the harness; its docstring tells how to use it.
set(THC_BROWSER_PYTHON /usr/bin/python3)
set(THC_BROWSER_HARNESS ${CMAKE_SOURCE_DIR}/tests/browser/browser.py)

# thc_add_browser_check(NAME FILE [SCREENSHOT PNG] [FIXTURES NAME...]):
# a test that FILE opens in the browser with no console error, no uncaught
# exception, no failed load and no parse error. FIXTURES names the ctest
# fixtures (FIXTURES_SETUP) of the tests that make FILE.
function(thc_add_browser_check name file)
  cmake_parse_arguments(B "" "SCREENSHOT" "FIXTURES" ${ARGN})
  set(command ${THC_BROWSER_PYTHON} ${THC_BROWSER_HARNESS} ${file})
  if(B_SCREENSHOT)
    list(APPEND command --screenshot ${B_SCREENSHOT})
  endif()
  add_test(NAME ${name} COMMAND ${command})
  set_tests_properties(${name} PROPERTIES TIMEOUT 600)
  if(B_FIXTURES)
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED "${B_FIXTURES}")
  endif()
endfunction()
