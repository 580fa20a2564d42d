# Shared by both mingw-w64 toolchains.
# The -posix compilers carry std::mutex/std::thread (GoogleTest needs them).
set(CMAKE_C_COMPILER   ${THC_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${THC_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER  ${THC_MINGW_TRIPLE}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${THC_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# -static: libgcc, libstdc++ and winpthread go inside each binary, so only
# Windows' own DLLs are imported. --no-insert-timestamp keeps the PE header
# free of the link time, so two builds of one commit are byte-identical.
set(CMAKE_EXE_LINKER_FLAGS_INIT    "-static -s -Wl,--no-insert-timestamp")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -s -Wl,--no-insert-timestamp")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static -s -Wl,--no-insert-timestamp")
