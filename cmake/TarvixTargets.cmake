# Project-wide compile settings and helpers that every module's CMakeLists uses.

add_library(tarvix_options INTERFACE)
target_compile_options(tarvix_options INTERFACE -Wall -Wextra -Wpedantic)
if(TARVIX_WERROR)
  target_compile_options(tarvix_options INTERFACE -Werror)
  # g++ 12 at -O2 reports -Wrestrict (GCC bug 105329) and -Warray-bounds on
  # memcpy inside libstdc++'s own string code (char_traits::copy inlined from
  # basic_string::_M_replace and operator+) for correct code, and at -O3 (the
  # release build) -Wstringop-overflow on the same memcpy. They stay
  # warnings there; every other warning, and these three from any other
  # compiler, stop the build.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
     AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(tarvix_options INTERFACE -Wno-error=restrict -Wno-error=array-bounds
                                                    -Wno-error=stringop-overflow)
  endif()
endif()
target_include_directories(tarvix_options INTERFACE ${PROJECT_SOURCE_DIR})
target_compile_definitions(tarvix_options INTERFACE
  TARVIX_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
  TARVIX_CONTENT_DIR="${PROJECT_SOURCE_DIR}/content")

# Release builds are what the Debian package ships: fortified libc calls and a
# read-only global offset table (Debian's hardening), no compiler banner.
target_compile_options(tarvix_options INTERFACE $<$<CONFIG:Release>:-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2 -fno-ident>)
target_link_options(tarvix_options INTERFACE $<$<CONFIG:Release>:LINKER:-z,relro,-z,now>)

if(TARVIX_SANITIZE)
  set(_san -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_compile_options(tarvix_options INTERFACE ${_san})
  target_link_options(tarvix_options INTERFACE ${_san})
endif()

# tarvix_library(NAME SOURCES ... DEPS ...): a static library of the project.
function(tarvix_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_link_libraries(${name} PUBLIC tarvix_options ${ARG_DEPS})
  if(TARGET tarvix_pch)
    # A reused header is only accepted with the definitions it was built with
    # (fmt's FMT_SHARED among them), so every library takes fmt and glm as the
    # header did, even one whose own code names neither.
    target_link_libraries(${name} PRIVATE fmt::fmt glm::glm)
    target_precompile_headers(${name} REUSE_FROM tarvix_pch)
  endif()
endfunction()

# tarvix_test(NAME SOURCES ... DEPS ...): a GoogleTest program registered with CTest.
# Tests run from the build folder with a fixed frame delta; none waits on the clock.
function(tarvix_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE tarvix_options ${ARG_DEPS} GTest::gtest_main GTest::gmock)
  if(TARGET tarvix_test_pch)
    target_precompile_headers(${name} REUSE_FROM tarvix_test_pch)
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "SDL_AUDIODRIVER=dummy;SDL_VIDEODRIVER=dummy")
endfunction()

# tarvix_bench(NAME SOURCES ... DEPS ...): a Google Benchmark program (not run by CTest).
function(tarvix_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE tarvix_options ${ARG_DEPS} benchmark::benchmark)
endfunction()
