# Cross build for 32-bit Windows with Debian's MinGW-w64 (package g++-mingw-w64-i686).
#
# The win32 thread model of the compilers is used: it needs no libwinpthread, so the DLL and
# the test host import from Windows' own DLLs only. Nothing of the module needs std::thread.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(CUOPR_MINGW_PREFIX i686-w64-mingw32)
set(CMAKE_C_COMPILER ${CUOPR_MINGW_PREFIX}-gcc-win32)
set(CMAKE_CXX_COMPILER ${CUOPR_MINGW_PREFIX}-g++-win32)
set(CMAKE_RC_COMPILER ${CUOPR_MINGW_PREFIX}-windres)
set(CMAKE_AR ${CUOPR_MINGW_PREFIX}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${CUOPR_MINGW_PREFIX}-ranlib CACHE FILEPATH "")

# Libraries and headers come from the MinGW sysroot only; programs (the build's own tools)
# from the build machine. The build machine's /usr/include would mix glibc headers in.
set(CMAKE_FIND_ROOT_PATH /usr/${CUOPR_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# nlohmann-json is header-only and the same for every target: a package of our own stages a
# copy of its headers in the build tree (see cross-packages/nlohmann_json).
set(nlohmann_json_DIR ${CMAKE_CURRENT_LIST_DIR}/cross-packages/nlohmann_json CACHE PATH "")
