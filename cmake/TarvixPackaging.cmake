# The Debian package: `cpack --config <build>/CPackConfig.cmake` (or
# `cmake --build <build> --target package`) turns the install rules of
# cmake/TarvixInstall.cmake into tarvix_<version>_<arch>.deb, installed under
# /usr. The runtime dependencies come from dpkg-shlibdeps (package dpkg-dev),
# which reads the shared libraries the programs load, with their minimum
# versions, so they stay right when a library is added or dropped; where it is
# missing, a fixed list of the Debian 12 runtime packages stands in. The fonts
# come from fonts-dejavu-core (the game finds them in TARVIX_SYSTEM_FONT_DIR).
# lintian finds nothing to report on it (`ctest -L install` checks).
#
# The package touches nothing in players' home folders: saves live in
# $XDG_DATA_HOME/tarvix and survive upgrades and removal. Menu, icon and
# manual page caches are refreshed by the triggers of the packages that own
# them, so no maintainer scripts are needed.
set(TARVIX_PACKAGE_MAINTAINER "The Tarvix developers <team@tarvix.org>" CACHE STRING
  "The Debian package's Maintainer: a name and a mail address that reaches whoever builds it")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarvix)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Tarvix developers")
set(CPACK_PACKAGE_CONTACT "${TARVIX_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TARVIX_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "physics puzzle shooter: one gun, few bullets, ricochets")
set(CPACK_PACKAGE_DESCRIPTION "Aim with the mouse, release to fire: bullets ricochet off walls, enemies
collapse as ragdolls, planks break, charges go off in chains, and hostages
must not be hit. Levels come in a fixed order, then loop for ever.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/package)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # tarvix_0.1.0_amd64.deb
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${TARVIX_HOMEPAGE}")
find_program(TARVIX_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(TARVIX_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")  # dpkg-shlibdeps adds the libraries
else()
  message(STATUS "dpkg-shlibdeps not found (package dpkg-dev): the .deb names a fixed list of dependencies")
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core, libc6, libstdc++6, libgcc-s1, libsdl2-2.0-0, \
libsdl2-ttf-2.0-0, libsdl2-image-2.0-0, libbox2d2, libssl3, libspdlog1.10-fmt9, libfmt9")
endif()

include(CPack)

# Refreshes packaging/icons/ from the sprites (not part of the default build):
#   cmake --build <dir> --target tarvix_icons
add_executable(tarvix_make_icon EXCLUDE_FROM_ALL ${PROJECT_SOURCE_DIR}/packaging/icon/make_icon.cpp)
target_link_libraries(tarvix_make_icon PRIVATE tarvix_options tarvix_engine)
add_custom_target(tarvix_icons
  COMMAND tarvix_make_icon ${PROJECT_SOURCE_DIR}/packaging/icons
  DEPENDS tarvix_make_icon
  COMMENT "Drawing packaging/icons from content/sprites"
  VERBATIM)
