# The version of the newest entry of debian/changelog is the project's version: a release bumps
# both. Usage: cmake -DVERSION=1.2.3 -DCHANGELOG=path/to/debian/changelog -P this file
file(STRINGS ${CHANGELOG} first LIMIT_COUNT 1)
if(NOT first MATCHES "^kvmaint \\(([^)]+)\\) ")
  message(FATAL_ERROR "${CHANGELOG} does not begin with a kvmaint entry: ${first}")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL VERSION)
  message(FATAL_ERROR "${CHANGELOG} is at ${CMAKE_MATCH_1}, the project (CMakeLists.txt) at ${VERSION}")
endif()
message(STATUS "debian/changelog and CMakeLists.txt agree: ${VERSION}")
