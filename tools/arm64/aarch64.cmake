# Cross-compiling for arm64 (aarch64) with Debian's cross compiler against a
# sysroot of Debian's arm64 packages: cmake -DCMAKE_TOOLCHAIN_FILE=this
# -DLUMOVA_SYSROOT=DIR. tools/arm64/flip_hashes.sh makes the sysroot and uses it.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_STRIP aarch64-linux-gnu-strip)

if(NOT LUMOVA_SYSROOT)
  set(LUMOVA_SYSROOT "$ENV{LUMOVA_SYSROOT}")
endif()
if(NOT IS_DIRECTORY "${LUMOVA_SYSROOT}/usr/lib/aarch64-linux-gnu")
  message(FATAL_ERROR "aarch64.cmake: LUMOVA_SYSROOT (\"${LUMOVA_SYSROOT}\") is not an arm64 sysroot")
endif()
# try_compile projects see the sysroot too.
set(ENV{LUMOVA_SYSROOT} "${LUMOVA_SYSROOT}")
set(CMAKE_SYSROOT "${LUMOVA_SYSROOT}")

# Programs from the machine; headers, libraries and packages only from the sysroot.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ENV{PKG_CONFIG_SYSROOT_DIR} "${LUMOVA_SYSROOT}")
set(ENV{PKG_CONFIG_LIBDIR} "${LUMOVA_SYSROOT}/usr/lib/aarch64-linux-gnu/pkgconfig:${LUMOVA_SYSROOT}/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
