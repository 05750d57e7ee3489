# What an installed Morvane holds beside its programs (manual pages, shell completion, schemas,
# icons, AppStream metainfo, the Debian documents) and the Debian package CPack makes of it.
# The programs read nothing of these at run time: the station list, the window icon, the schemas
# and the usage note are compiled in, so the package works from any prefix.

set(MORVANE_PACKAGE_MAINTAINER "Morvane maintainers <maintainers@users.noreply.c-seed-17919b29.example>"
    CACHE STRING "The Maintainer field of the Debian package")
set(MORVANE_SCREENSHOT_URL "https://morvane.example/screenshots"
    CACHE STRING "Where the pictures of docs/screenshots/ are published, for the AppStream metainfo")

# Manual pages from each program's own --help, run at build time (cmake/man_page.py), so that
# new commands and options come into the pages without edits.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
find_program(GZIP_PROGRAM gzip REQUIRED)
set(man_programs morvane-query morvane-demo-service)
if(MORVANE_BUILD_GUI)
  list(APPEND man_programs morvane)
endif()
set(man_pages "")
foreach(program ${man_programs})
  set(page ${PROJECT_BINARY_DIR}/man/${program}.1)
  add_custom_command(
    OUTPUT ${page} ${page}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
    COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/cmake/man_page.py $<TARGET_FILE:${program}>
            ${PROJECT_SOURCE_DIR}/data/man/${program}.h2m ${page}
    COMMAND ${GZIP_PROGRAM} -n -9 -f -k ${page}
    DEPENDS ${program} ${PROJECT_SOURCE_DIR}/cmake/man_page.py ${PROJECT_SOURCE_DIR}/data/man/${program}.h2m
    COMMENT "Manual page of ${program}"
    VERBATIM)
  list(APPEND man_pages ${page}.gz)
endforeach()
add_custom_target(man_pages ALL DEPENDS ${man_pages})
install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

install(FILES ${PROJECT_SOURCE_DIR}/data/completion/morvane-query.bash
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME morvane-query)
# The whole folder, so that the schemas of new commands come along.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/schemas/ DESTINATION ${CMAKE_INSTALL_DATADIR}/morvane/schemas
        FILES_MATCHING PATTERN "*.json")

if(MORVANE_BUILD_GUI)
  foreach(side 16 32 48 64 128)
    install(FILES ${PROJECT_SOURCE_DIR}/data/icons/morvane-${side}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${side}x${side}/apps RENAME org.morvane.Morvane.png)
  endforeach()
  configure_file(${PROJECT_SOURCE_DIR}/data/org.morvane.Morvane.metainfo.xml.in
                 ${PROJECT_BINARY_DIR}/org.morvane.Morvane.metainfo.xml @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/org.morvane.Morvane.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
endif()

# A native package's documents: the copyright file and the changelog, compressed as Debian's
# policy asks.
file(STRINGS ${PROJECT_SOURCE_DIR}/data/debian/changelog changelog_head LIMIT_COUNT 1)
if(NOT changelog_head MATCHES "^morvane \\(${PROJECT_VERSION}\\) ")
  message(WARNING "data/debian/changelog's first entry is not of version ${PROJECT_VERSION}: add one")
endif()
add_custom_command(
  OUTPUT ${PROJECT_BINARY_DIR}/debian/changelog.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/debian
  COMMAND ${GZIP_PROGRAM} -n -9 -c ${PROJECT_SOURCE_DIR}/data/debian/changelog > ${PROJECT_BINARY_DIR}/debian/changelog.gz
  DEPENDS ${PROJECT_SOURCE_DIR}/data/debian/changelog
  VERBATIM)
add_custom_target(debian_changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/debian/changelog.gz)
install(FILES ${PROJECT_SOURCE_DIR}/data/debian/copyright ${PROJECT_BINARY_DIR}/debian/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/morvane)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME morvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${MORVANE_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${MORVANE_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "remaining train tickets, fares and timetables of China's railway")
set(CPACK_PACKAGE_DESCRIPTION
    "Morvane asks the railway ticket query service of mainland China for the
remaining tickets of every train between two stations on a day and shows
them in a window, with an analysis tree by train class and time of day,
the fares and stops of a train and the ticket sales agencies of a city;
a ticket watch tells when tickets come back.
.
The package also holds morvane-query, the same queries from the command
line in TSV, CSV or JSON and as a Model Context Protocol server, and
morvane-demo-service, a local simulation of the service to try them with.")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded with dlopen, hence unseen by dpkg-shlibdeps: sd-bus for the watch's notifications. The
# zone file gives the date in China (ICU's copy stands in), the fonts the window's Chinese.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libsystemd0, tzdata, fonts-wqy-microhei | fonts-noto-cjk")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
include(CPack)
