# The THC screen set: its text source names the user DROs and LEDs from the
# interface map; mapfill puts the map's numbers in (THC_SCREENSET_TEXT) and
# setc compiles that, with one PNG preview per page in dist/screens/.
set(THC_SCREENSET_SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/screenset.txt)
set(THC_SCREENSET_FILE "${THC_DIST_DIR}/${THC_SCREENSET_NAME}")
set(THC_SCREENSET_PREVIEWS ${THC_DIST_DIR}/screens)
# The pages whose previews the README shows, as docs/page<N>.png: the build
# puts each there whenever it draws the previews, so the README shows the set
# as it is built (commit them when they change).
set(THC_SCREENSET_README_PAGES 1 6 7)
set(readme_pages "")
foreach(page IN LISTS THC_SCREENSET_README_PAGES)
  list(APPEND readme_pages COMMAND ${CMAKE_COMMAND} -E copy_if_different
       ${THC_SCREENSET_PREVIEWS}/page${page}.png ${CMAKE_SOURCE_DIR}/docs/page${page}.png)
endforeach()

# Written beside and renamed, so a refused source leaves no text behind.
add_custom_command(
  OUTPUT ${THC_SCREENSET_TEXT}
  COMMAND sh -c "\"$0\" \"$1\" <\"$1\" >\"$2.tmp\" && mv \"$2.tmp\" \"$2\""
          $<TARGET_FILE:mapfill> ${THC_SCREENSET_SOURCE} ${THC_SCREENSET_TEXT}
  DEPENDS mapfill ${THC_SCREENSET_SOURCE}
  COMMENT "Putting the interface map's numbers into the screen set's source"
  VERBATIM)
add_custom_command(
  OUTPUT "${THC_SCREENSET_FILE}"
  COMMAND ${CMAKE_COMMAND} -E make_directory ${THC_DIST_DIR}
  COMMAND setc compile ${THC_SCREENSET_TEXT} "${THC_SCREENSET_FILE}"
  COMMAND setc check "${THC_SCREENSET_FILE}"
  DEPENDS setc ${THC_SCREENSET_TEXT}
  COMMENT "Compiling the screen set"
  VERBATIM)
add_custom_command(
  OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/screens.stamp
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${THC_SCREENSET_PREVIEWS}
  COMMAND setc render "${THC_SCREENSET_FILE}" ${THC_SCREENSET_PREVIEWS}
  ${readme_pages}
  COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_CURRENT_BINARY_DIR}/screens.stamp
  DEPENDS setc "${THC_SCREENSET_FILE}"
  COMMENT "Drawing the screen set's page previews and the README's pages"
  VERBATIM)
thc_dist_file("${THC_SCREENSET_FILE}")
add_custom_target(screenset ALL DEPENDS "${THC_SCREENSET_FILE}" ${CMAKE_CURRENT_BINARY_DIR}/screens.stamp)
