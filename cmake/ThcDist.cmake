# Putting deliverables into dist/ (THC_DIST_DIR).
#
# Each file of dist/ is the OUTPUT of a copy rule, so the build remakes it
# whenever it is missing or older than what it is copied from. Every tree also
# writes the list of the dist/ files it makes to dist-files.txt in its build
# folder; cmake/kit.sh checks them all before it calls dist/ ready.

# thc_dist(target [SUBDIR dir] [NAME file]): the target's file goes to
# dist/[dir/]file (by default under the target's own file name).
function(thc_dist target)
  cmake_parse_arguments(D "" "SUBDIR;NAME" "" ${ARGN})
  if(NOT D_NAME)
    get_target_property(prefix ${target} PREFIX)
    get_target_property(out ${target} OUTPUT_NAME)
    if(NOT out)
      set(out ${target})
    endif()
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
      set(D_NAME "${out}${CMAKE_EXECUTABLE_SUFFIX}")
    else()
      if(NOT prefix)
        set(prefix "")
      endif()
      set(D_NAME "${prefix}${out}${CMAKE_SHARED_MODULE_SUFFIX}")
    endif()
  endif()
  set(dir "${THC_DIST_DIR}")
  if(D_SUBDIR)
    set(dir "${THC_DIST_DIR}/${D_SUBDIR}")
  endif()
  add_custom_command(OUTPUT "${dir}/${D_NAME}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${dir}"
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:${target}> "${dir}/${D_NAME}"
    DEPENDS ${target}
    COMMENT "dist: ${D_NAME}"
    VERBATIM)
  add_custom_target(dist_${target} ALL DEPENDS "${dir}/${D_NAME}")
  thc_dist_file("${dir}/${D_NAME}")
endfunction()

# thc_dist_file(path): a dist/ file made by a rule of its own.
function(thc_dist_file path)
  set_property(GLOBAL APPEND PROPERTY THC_DIST_FILES "${path}")
endfunction()

# Called once at the end of the top-level CMakeLists.txt.
function(thc_write_dist_list)
  get_property(files GLOBAL PROPERTY THC_DIST_FILES)
  list(JOIN files "\n" text)
  file(WRITE ${CMAKE_BINARY_DIR}/dist-files.txt "${text}\n")
endfunction()
