# The part every Linux cross build shares, included by the toolchain file of each target after
# it has set KVMAINT_TARGET_TRIPLE and KVMAINT_QEMU: Debian's cross compiler for the triple, the
# target's libraries where Debian's multiarch packages put them, and qemu-user as the emulator
# that ctest runs the tests through (and that the tests start the tool through).
set(CMAKE_SYSTEM_NAME Linux)

set(CMAKE_C_COMPILER ${KVMAINT_TARGET_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${KVMAINT_TARGET_TRIPLE}-g++)
# Debian's multiarch layout: the target's C library under /usr/<triple>, the target's -dev
# packages (libfoo-dev:arm64, say) under /usr/lib/<triple> with their headers in /usr/include.
set(CMAKE_LIBRARY_ARCHITECTURE ${KVMAINT_TARGET_TRIPLE})
set(CMAKE_FIND_ROOT_PATH /usr/${KVMAINT_TARGET_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
# pkg-config must not hand the host's libraries to the target's linker.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${KVMAINT_TARGET_TRIPLE}/pkgconfig:/usr/share/pkgconfig)

# -L tells qemu-user where the target's dynamic loader and libraries are.
set(CMAKE_CROSSCOMPILING_EMULATOR ${KVMAINT_QEMU} -L /usr/${KVMAINT_TARGET_TRIPLE})
