# The Windows desk's build: what Debian gives only for Linux comes from the
# cross-built dependencies (OD_WINDOWS_DEPS) or is left out.
if(NOT OD_WINDOWS_DEPS)
  message(FATAL_ERROR "OD_WINDOWS_DEPS: the folder scripts/windows-deps printed")
endif()
set(OD_BENCH OFF)
set(OD_FUZZ OFF)
list(PREPEND CMAKE_PREFIX_PATH ${OD_WINDOWS_DEPS}/qt)
# Tests run their programs under Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/scripts/lib/wine-run ${OD_WINDOWS_DEPS})

# Windows 10 and later; Asio asks for the version it builds for.
add_compile_definitions(_WIN32_WINNT=0x0A00 WINVER=0x0A00 UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN)
add_library(od_nettle STATIC IMPORTED)
set_target_properties(od_nettle PROPERTIES
  IMPORTED_LOCATION ${OD_WINDOWS_DEPS}/nettle/lib/libnettle.a
  INTERFACE_INCLUDE_DIRECTORIES ${OD_WINDOWS_DEPS}/nettle/include)
# zint, static, from Debian's source like nettle (desk/waybills finds it here).
set(ZINT_INCLUDE_DIR ${OD_WINDOWS_DEPS}/zint/include CACHE PATH "zint.h of the Windows build")
set(ZINT_LIBRARY ${OD_WINDOWS_DEPS}/zint/lib/libzint.a CACHE FILEPATH "zint of the Windows build")

# Asio is headers only and the same for every system, but /usr/include as a
# whole would bring glibc's headers: only Asio's, through links.
set(OD_ASIO_INCLUDE ${CMAKE_BINARY_DIR}/asio-include)
file(MAKE_DIRECTORY ${OD_ASIO_INCLUDE})
file(CREATE_LINK /usr/include/asio.hpp ${OD_ASIO_INCLUDE}/asio.hpp SYMBOLIC)
file(CREATE_LINK /usr/include/asio ${OD_ASIO_INCLUDE}/asio SYMBOLIC)

# GoogleTest from Debian's sources, built for Windows like the rest.
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
include(GoogleTest)
