# Debian's hardening for everything built here, as dpkg-buildflags gives it with
# hardening=+all: fortified libc calls, stack protector, read-only relocations
# bound at start, position-independent executables. Left out where it gets in
# the way: unoptimised builds (fortify needs optimisation) and the sanitizer and
# fuzz builds.
option(VELMORA_HARDENING "Build with Debian's hardening flags" ON)
if(VELMORA_HARDENING AND NOT VELMORA_SANITIZE AND NOT VELMORA_FUZZ AND NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
  add_compile_options(-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2 -fstack-protector-strong
    -Wformat -Werror=format-security)
  add_link_options(-Wl,-z,relro -Wl,-z,now)
  include(CheckPIESupported)
  check_pie_supported()
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
endif()
