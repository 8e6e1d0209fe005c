# Every library comes from a Debian package; nothing is vendored or downloaded.
# scripts/install-deps.sh installs them.
find_package(box2d CONFIG REQUIRED)
find_package(SDL2 CONFIG REQUIRED)
find_package(SDL2_ttf CONFIG REQUIRED)
find_package(SDL2_image CONFIG REQUIRED)
find_package(nlohmann_json 3 CONFIG REQUIRED)
find_package(fmt CONFIG REQUIRED)
find_package(spdlog CONFIG REQUIRED)
find_package(glm CONFIG REQUIRED)
find_package(CLI11 CONFIG REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(Threads REQUIRED)

find_package(PkgConfig REQUIRED)
pkg_check_modules(STB REQUIRED IMPORTED_TARGET stb)

find_path(TWEENY_INCLUDE_DIR tweeny/tweeny.h REQUIRED)
if(NOT TARGET tweeny::tweeny)
  add_library(tweeny::tweeny INTERFACE IMPORTED)
  target_include_directories(tweeny::tweeny INTERFACE ${TWEENY_INCLUDE_DIR})
endif()

if(TARVIX_BUILD_TESTS)
  find_package(GTest CONFIG REQUIRED)
endif()
if(TARVIX_BUILD_BENCH)
  find_package(benchmark CONFIG REQUIRED)
endif()
