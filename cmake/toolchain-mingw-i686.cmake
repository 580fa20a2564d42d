# Cross toolchain for the shipped 32-bit plug-in (Mach3 is a 32-bit program).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)
set(THC_MINGW_TRIPLE i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
# This machine cannot run 32-bit Windows code, so nothing in this tree is run.
