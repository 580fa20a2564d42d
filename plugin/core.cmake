# The plug-in's pure code (no Win32): linked by the DLL, its native tests and
# the fuzzers, in every tree; the root CMakeLists includes it once per tree.
add_library(thc_plugin_core STATIC
  ${CMAKE_CURRENT_LIST_DIR}/convert.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frame_format.cpp
  ${CMAKE_CURRENT_LIST_DIR}/voltage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/line_reader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ini_path.cpp
  ${CMAKE_CURRENT_LIST_DIR}/status_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/link_care_rules.cpp
  ${CMAKE_CURRENT_LIST_DIR}/setting_table.cpp
  ${CMAKE_CURRENT_LIST_DIR}/value_ranges.cpp
  ${CMAKE_CURRENT_LIST_DIR}/value_reset.cpp
  ${CMAKE_CURRENT_LIST_DIR}/arc_log_format.cpp)
target_include_directories(thc_plugin_core PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(thc_plugin_core PUBLIC thc_interface)
target_compile_options(thc_plugin_core PRIVATE -fno-exceptions -fno-rtti)
target_link_libraries(thc_plugin_core PRIVATE thc_warnings)
