# Linux on 64-bit ARM, with Debian's g++-aarch64-linux-gnu; tests under qemu-aarch64.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(KVMAINT_TARGET_TRIPLE aarch64-linux-gnu)
set(KVMAINT_QEMU qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
