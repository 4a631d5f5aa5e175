# The version lives in project(VERSION) only; sources read it from the generated
# velmora/Version.h, which every target below this folder can include.
configure_file(${CMAKE_CURRENT_LIST_DIR}/Version.h.in ${CMAKE_BINARY_DIR}/generated/velmora/Version.h @ONLY)
include_directories(${CMAKE_BINARY_DIR}/generated)
