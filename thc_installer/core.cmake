# The installer's logic without Win32 calls: linked by the installer, its
# native tests and the fuzzers; the root CMakeLists includes it once per tree,
# and a tree builds it only where something links it.
add_library(thc_installer_core STATIC EXCLUDE_FROM_ALL
  ${CMAKE_CURRENT_LIST_DIR}/base64.cpp
  ${CMAKE_CURRENT_LIST_DIR}/paths.cpp
  ${CMAKE_CURRENT_LIST_DIR}/search_order.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dialogue.cpp
  ${CMAKE_CURRENT_LIST_DIR}/safe_write.cpp
  ${CMAKE_CURRENT_LIST_DIR}/saved_dros.cpp
  ${CMAKE_CURRENT_LIST_DIR}/kept_profile.cpp)
target_include_directories(thc_installer_core PUBLIC ${CMAKE_CURRENT_LIST_DIR})
# A kept profile's values are judged by the plug-in's own ranges and frame.
target_link_libraries(thc_installer_core PUBLIC thc_plugin_core)
target_link_libraries(thc_installer_core PRIVATE thc_warnings)
target_compile_options(thc_installer_core PRIVATE -fno-exceptions)
