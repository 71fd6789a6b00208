# Libraries of the Windows cross build. Debian carries none of them for mingw-w64: the brotli
# decoder and libsodium are built from Debian's source archives (scripts/windows-deps fetches and
# checks them), GoogleTest from Debian's own source copy, and nlohmann/json is header-only. Each
# gets the name the native build uses.

# nlohmann/json: only its own folder, never the build machine's whole /usr/include.
set(json_include "${CMAKE_BINARY_DIR}/third_party-include")
file(MAKE_DIRECTORY "${json_include}")
if(NOT EXISTS "${json_include}/nlohmann")
  file(CREATE_LINK /usr/include/nlohmann "${json_include}/nlohmann" SYMBOLIC)
endif()
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED GLOBAL)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${json_include}")

set(TAVRIN_THIRD_PARTY_DIR "${CMAKE_SOURCE_DIR}/build/third_party" CACHE PATH
    "Where scripts/windows-deps unpacked the brotli and libsodium sources")
set(third_party "${TAVRIN_THIRD_PARTY_DIR}")
if(NOT EXISTS "${third_party}/libsodium/src/libsodium" OR NOT EXISTS "${third_party}/brotli/c/dec")
  message(FATAL_ERROR "The brotli and libsodium sources are missing from ${third_party}: run scripts/windows-deps")
endif()

file(GLOB brotli_sources "${third_party}/brotli/c/common/*.c" "${third_party}/brotli/c/dec/*.c")
add_library(tavrin_brotli STATIC ${brotli_sources})
target_include_directories(tavrin_brotli SYSTEM PUBLIC "${third_party}/brotli/c/include")
target_compile_options(tavrin_brotli PRIVATE -w)
add_library(PkgConfig::BROTLI ALIAS tavrin_brotli)

file(GLOB_RECURSE sodium_sources "${third_party}/libsodium/src/libsodium/*.c")
add_library(tavrin_sodium STATIC ${sodium_sources})
target_include_directories(tavrin_sodium PRIVATE "${third_party}/libsodium/src/libsodium/include/sodium")
target_include_directories(tavrin_sodium SYSTEM PUBLIC "${third_party}/libsodium/src/libsodium/include")
target_compile_definitions(tavrin_sodium PUBLIC SODIUM_STATIC PRIVATE CONFIGURED=1 NATIVE_LITTLE_ENDIAN HAVE_TI_MODE)
target_compile_options(tavrin_sodium PRIVATE -w)
target_link_libraries(tavrin_sodium PUBLIC advapi32)
add_library(PkgConfig::SODIUM ALIAS tavrin_sodium)

if(TAVRIN_BUILD_TESTS)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL)
  foreach(lib gtest gtest_main gmock gmock_main)
    target_compile_options(${lib} PRIVATE -w)
    if(NOT TARGET GTest::${lib})
      add_library(GTest::${lib} ALIAS ${lib})
    endif()
  endforeach()
endif()
