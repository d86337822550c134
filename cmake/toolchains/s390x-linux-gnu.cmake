# Linux on IBM Z, a big-endian target, with Debian's g++-s390x-linux-gnu; tests under
# qemu-s390x.
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(KVMAINT_TARGET_TRIPLE s390x-linux-gnu)
set(KVMAINT_QEMU qemu-s390x)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
