# The Plasma machine profile goes into dist/ exactly as committed
# (THC_PROFILE_SOURCE), under the name it is shipped with.
# tools/profilegen generates it; the test profile_generated proves the
# committed file is that generator's output.
set(profile_dist "${THC_DIST_DIR}/${THC_PROFILE_NAME}")
add_custom_command(
  OUTPUT "${profile_dist}"
  COMMAND ${CMAKE_COMMAND} -E copy "${THC_PROFILE_SOURCE}" "${profile_dist}"
  DEPENDS "${THC_PROFILE_SOURCE}"
  COMMENT "Copying ${THC_PROFILE_NAME} into the deliverables"
  VERBATIM)
thc_dist_file("${profile_dist}")
add_custom_target(profile_payload ALL DEPENDS "${profile_dist}")
