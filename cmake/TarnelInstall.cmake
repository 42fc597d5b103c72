# `cmake --install` and the Debian package (CPack).
#
# Installed layout (relative to the prefix, see the TARNEL_INSTALL_* folders):
#   games/                 tarnel, tarnel-demo, tarnel-server, tarnel-lobby
#   lib/tarnel/plugin/     PropDll.so (0644) and its two pictures
#   share/tarnel/          tarnel.ini, chat.txt, rule.ini, common/ (sounds)
#   share/applications/, share/metainfo/, share/icons/hicolor/, share/man/man6/,
#   share/doc/tarnel/      the desktop's files, manual pages, copyright
# The table tells this layout from the build tree's by the shipped tarnel.ini
# (platform/paths.h); the records file goes to the user's data folder then.

set(TARNEL_APP_ID org.tarnel.Tarnel CACHE STRING "The application's id (desktop entry, metainfo, icon)")
set(TARNEL_HOMEPAGE https://tarnel.org CACHE STRING "The project's web address")
set(TARNEL_MAINTAINER "Tarnel developers <maintainers@tarnel.org>" CACHE STRING "The package's maintainer")
set(TARNEL_LICENSE LicenseRef-proprietary CACHE STRING "The project's licence (SPDX)")

set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(data_perm OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
# `install` builds only what it installs (scripts/package.sh builds those
# targets), not the tests and benchmarks of the same build folder.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

install(TARGETS tarnel tarnel-demo tarnel-server tarnel-lobby RUNTIME DESTINATION ${TARNEL_INSTALL_BINDIR})
install(TARGETS PropDll LIBRARY DESTINATION ${TARNEL_INSTALL_PLUGINDIR} PERMISSIONS ${data_perm})
install(FILES plugin/pictures/chest_closed.gif plugin/pictures/chest_open.gif
  DESTINATION ${TARNEL_INSTALL_PLUGINDIR} PERMISSIONS ${data_perm})
install(FILES src/app/tarnel.ini src/app/chat.txt src/app/rule.ini
  DESTINATION ${TARNEL_INSTALL_DATADIR} PERMISSIONS ${data_perm})
install(DIRECTORY ${CMAKE_BINARY_DIR}/common DESTINATION ${TARNEL_INSTALL_DATADIR}
  FILE_PERMISSIONS ${data_perm})

# The desktop's files, filled in from the settings above.
string(REPLACE "-" "" TARNEL_RELEASE_DATE_COMPACT "${TARNEL_RELEASE_DATE}")
set(pkg_out ${CMAKE_BINARY_DIR}/packaging)
set(TARNEL_MAN_DATADIR ${CMAKE_INSTALL_PREFIX}/${TARNEL_INSTALL_DATADIR})
set(TARNEL_MAN_PLUGINDIR ${CMAKE_INSTALL_PREFIX}/${TARNEL_INSTALL_PLUGINDIR})
configure_file(packaging/tarnel.desktop.in ${pkg_out}/${TARNEL_APP_ID}.desktop @ONLY)
configure_file(packaging/tarnel.metainfo.xml.in ${pkg_out}/${TARNEL_APP_ID}.metainfo.xml @ONLY)
configure_file(packaging/copyright.in ${pkg_out}/copyright @ONLY)
install(FILES ${pkg_out}/${TARNEL_APP_ID}.desktop DESTINATION share/applications PERMISSIONS ${data_perm})
install(FILES ${pkg_out}/${TARNEL_APP_ID}.metainfo.xml DESTINATION share/metainfo PERMISSIONS ${data_perm})
install(FILES ${pkg_out}/copyright DESTINATION share/doc/tarnel PERMISSIONS ${data_perm})
foreach(size 16 22 24 32 48 64 128 256 512)
  install(FILES packaging/icons/${size}.png DESTINATION share/icons/hicolor/${size}x${size}/apps
    RENAME ${TARNEL_APP_ID}.png PERMISSIONS ${data_perm})
endforeach()

# The manual pages and the changelog, compressed the way Debian wants them
# (gzip -9n: no name or time stamp, so the same text gives the same bytes).
find_program(TARNEL_GZIP gzip REQUIRED)
execute_process(COMMAND date -u -R -d "${TARNEL_RELEASE_DATE}" OUTPUT_VARIABLE TARNEL_CHANGELOG_DATE
  OUTPUT_STRIP_TRAILING_WHITESPACE)
configure_file(packaging/changelog.in ${pkg_out}/changelog @ONLY)
set(compressed)
foreach(page tarnel tarnel-demo tarnel-server tarnel-lobby)
  configure_file(packaging/man/${page}.6.in ${pkg_out}/man/${page}.6 @ONLY)
  list(APPEND compressed ${pkg_out}/man/${page}.6)
endforeach()
list(APPEND compressed ${pkg_out}/changelog)
set(gz_files)
foreach(f IN LISTS compressed)
  add_custom_command(OUTPUT ${f}.gz
    COMMAND ${TARNEL_GZIP} -9nc ${f} > ${f}.gz
    DEPENDS ${f}
    VERBATIM)
  list(APPEND gz_files ${f}.gz)
endforeach()
add_custom_target(tarnel_docs DEPENDS ${gz_files})
foreach(page tarnel tarnel-demo tarnel-server tarnel-lobby)
  install(FILES ${pkg_out}/man/${page}.6.gz DESTINATION share/man/man6 PERMISSIONS ${data_perm})
endforeach()
install(FILES ${pkg_out}/changelog.gz DESTINATION share/doc/tarnel PERMISSIONS ${data_perm})

# Everything the installed tree holds, built: scripts/package.sh builds this
# and then packs it.
add_custom_target(install_programs)
add_dependencies(install_programs tarnel tarnel-demo tarnel-server tarnel-lobby PropDll tarnel_sounds tarnel_docs)

# The Debian package: tarnel_<version>_amd64.deb.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarnel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${TARNEL_MAINTAINER}")
set(CPACK_PACKAGE_VENDOR "The Tarnel developers")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TARNEL_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${TARNEL_HOMEPAGE}")
# The dependencies are those of the shared libraries the programs and the
# plug-in link (dpkg-shlibdeps), nothing written by hand. libcurl is loaded
# on the first download of an animated picture, not linked: it is only
# recommended, as is the font with Chinese characters the table draws its
# text with (without one it draws with any font it finds).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libcurl4, fonts-wqy-microhei")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "four-player card game table with a practice mode")
# CPack puts the summary first and indents each line of this; an empty line
# becomes the " ." of a new paragraph.
set(CPACK_PACKAGE_DESCRIPTION "Tarnel is the table of a four-player card game: ten cards each, singles,
pairs, straights, pair runs, triples and fours, wild cards, and the hidden
side of the two black-ace holders, with a hint search, a turn clock and a
settlement with multipliers and level titles.

The package holds the table client, a reference game server with bots, a
lobby stand-in and a practice launcher, which the menu entry starts: a
table with three bots on this machine.")
include(CPack)
