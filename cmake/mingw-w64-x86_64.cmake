# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 (posix threads, for std::thread).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TARPON_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TARPON_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TARPON_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${TARPON_MINGW}-windres)

# The dependency cache comes first, then the MinGW sysroot; programs always from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${TARPON_MINGW} $ENV{TARPON_WIN_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
