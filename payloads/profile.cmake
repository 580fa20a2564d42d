# The Plasma machine profile goes into dist/ exactly as committed.
# tools/profilegen generates it; the test profile_generated proves the
# committed file is that generator's output.
add_custom_command(
  OUTPUT ${THC_DIST_DIR}/Plasma.xml
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_SOURCE_DIR}/Plasma.xml ${THC_DIST_DIR}/Plasma.xml
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/Plasma.xml
  COMMENT "Copying Plasma.xml into the deliverables")
thc_dist_file(${THC_DIST_DIR}/Plasma.xml)
add_custom_target(profile_payload ALL DEPENDS ${THC_DIST_DIR}/Plasma.xml)
