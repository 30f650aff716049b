# Installing Quarro 95, and its Debian package.
#
#   cmake --install build --prefix P      (or: cpack -G DEB in a build folder)
#
# P/bin holds quarro, quarro-cli and quarro-cli-print; P/share/quarro95 the
# program's files (pictures, sounds, help): a program file whose folder has
# ../share/quarro95/quarro.hlp beside it knows it is installed and keeps its
# data in the user's own data folder. Beside them: the desktop entry, the
# icon in the hicolor theme, the AppStream metadata, the manual pages, the
# bash completion of quarro-cli and the systemd user units of scheduled runs.
# Nothing of the tests or benchmarks.
include(GNUInstallDirs)

set(QUARRO_HOMEPAGE "https://quarro95.github.io/" CACHE STRING "The home page the package and its metadata name")
set(QUARRO_PACKAGE_MAINTAINER "Quarro 95 developers <quarro95@users.noreply.github.com>"
    CACHE STRING "The maintainer of the Debian package, as Name <address>")
# The day this version was released: the manual pages, the metadata and the
# package's changelog carry it, so a rebuild makes the same files.
set(QUARRO_RELEASE_DATE 2026-12-17)
set(QUARRO_RELEASE_DATE_RFC2822 "Thu, 17 Dec 2026 00:00:00 +0000")

set(packaging ${PROJECT_SOURCE_DIR}/packaging)
set(generated ${CMAKE_BINARY_DIR}/packaging)

# The programs and the program's files.
if(TARGET quarro)
  install(TARGETS quarro RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  get_directory_property(quarro_assets DIRECTORY ${PROJECT_SOURCE_DIR}/shell DEFINITION QUARRO_ASSETS)
  list(TRANSFORM quarro_assets PREPEND ${PROJECT_SOURCE_DIR}/assets/)
  install(FILES ${quarro_assets} DESTINATION ${CMAKE_INSTALL_DATADIR}/quarro95)
endif()
foreach(program quarro-cli quarro-cli-print)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()

# The rest is for the desktops and the package manager of Linux.
if(NOT UNIX OR APPLE)
  return()
endif()

# The desktop entry, the icon at every size the theme asks for, the metadata.
install(FILES ${packaging}/${QUARRO_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size 16 24 32 48 64 128 256)
  install(FILES ${PROJECT_SOURCE_DIR}/assets/icons/quarro-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME ${QUARRO_APP_ID}.png)
endforeach()
configure_file(${packaging}/${QUARRO_APP_ID}.metainfo.xml.in ${generated}/${QUARRO_APP_ID}.metainfo.xml @ONLY)
install(FILES ${generated}/${QUARRO_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

install(FILES ${packaging}/quarro-cli.bash-completion
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME quarro-cli)

# The scheduled runs: the systemd user units that update a drive once a day.
# The user's service manager looks for them in PREFIX/lib/systemd/user
# (/usr/lib/systemd/user from the package), never in the multiarch library
# folder that CMAKE_INSTALL_LIBDIR names on Debian with the prefix /usr.
set(QUARRO_SYSTEMD_USER_UNIT_DIR lib/systemd/user
    CACHE STRING "Where the systemd user units go, below the prefix (share/systemd/user for ~/.local)")
configure_file(${packaging}/quarro-update@.service.in ${generated}/quarro-update@.service @ONLY)
install(FILES ${generated}/quarro-update@.service ${packaging}/quarro-update@.timer
        DESTINATION ${QUARRO_SYSTEMD_USER_UNIT_DIR})

# The manual pages and the package's changelog, compressed as Debian wants
# them (without a name or time in the gzip header, so a rebuild makes the
# same bytes). quarro-cli-print's page is quarro-cli's.
find_program(QUARRO_GZIP gzip REQUIRED)
file(CONFIGURE OUTPUT ${generated}/quarro-cli-print.1 CONTENT ".so man1/quarro-cli.1\n")
set(compressed)
foreach(page quarro.1 quarro-cli.1 changelog)
  configure_file(${packaging}/${page}.in ${generated}/${page} @ONLY)
endforeach()
foreach(file quarro.1 quarro-cli.1 quarro-cli-print.1 changelog)
  add_custom_command(OUTPUT ${generated}/${file}.gz
    COMMAND ${QUARRO_GZIP} -9nf -k ${generated}/${file}
    DEPENDS ${generated}/${file}
    VERBATIM)
  list(APPEND compressed ${generated}/${file}.gz)
endforeach()
add_custom_target(quarro_packaging_files ALL DEPENDS ${compressed})
install(FILES ${generated}/quarro.1.gz ${generated}/quarro-cli.1.gz ${generated}/quarro-cli-print.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${packaging}/copyright ${generated}/changelog.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quarro95)
# The example alerting rules for the figures `quarro-cli metrics` writes.
install(FILES ${packaging}/quarro-alerts.yml DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quarro95/examples)

# The Debian package: quarro95_<version>_amd64.deb, its dependencies read
# from the programs (dpkg-shlibdeps), the programs stripped.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quarro95)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Quarro 95 developers")
set(CPACK_PACKAGE_CONTACT "${QUARRO_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "keeps a snapshot of each drive and reports how its files changed")
# The long description; cpack puts the summary above it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Quarro 95 keeps a snapshot file for each drive, listing every file on it.
Find Changes walks the drive again, merges the walk with the old snapshot
and reports what was added, deleted, grew, shrank or was re-dated, as
coloured lines and as a report file with byte totals. It also shows a
drive's space as a tree of folders and prints reports.
.
quarro is the window program; quarro-cli runs the same scans from a
terminal or a cron job.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${QUARRO_HOMEPAGE}")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
include(CPack)
