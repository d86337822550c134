# Linux on 32-bit ARM with hardware floating point, with Debian's g++-arm-linux-gnueabihf; tests
# under qemu-arm.
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(KVMAINT_TARGET_TRIPLE arm-linux-gnueabihf)
set(KVMAINT_QEMU qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)

