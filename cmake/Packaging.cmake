# Desktop integration and the Debian package: the menu entry, the icon in the hicolor
# theme, the manual page, and CPack's DEB settings. `cpack -G DEB` in a build folder
# makes pendrel_<version>_<arch>.deb; packaging/README-packaging.md tells the rest.
include(GNUInstallDirs)

set(PENDREL_PACKAGING_DIR ${CMAKE_SOURCE_DIR}/packaging)
set(PENDREL_ICON_DIR ${CMAKE_SOURCE_DIR}/resources/icons)
set(PENDREL_ICON_SIZES 16 24 32 48 64 128 256)

install(FILES ${PENDREL_PACKAGING_DIR}/pendrel.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# Software centres list the program from its AppStream metainfo.
set(PENDREL_APPSTREAM_ID org.example.pendrel)
install(FILES ${PENDREL_PACKAGING_DIR}/${PENDREL_APPSTREAM_ID}.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

foreach(size ${PENDREL_ICON_SIZES})
  install(FILES ${PENDREL_ICON_DIR}/pendrel-${size}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
    RENAME pendrel.png)
endforeach()
install(FILES ${PENDREL_ICON_DIR}/pendrel.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# Debian wants manual pages and change logs compressed with gzip -9n (no name, no time
# stamp, so the package is reproducible); without gzip the plain files are installed.
find_program(PENDREL_GZIP gzip)
set(pendrel_gzipped)
function(pendrel_install_gzipped source name destination)
  if(PENDREL_GZIP)
    set(copy ${CMAKE_BINARY_DIR}/packaging/${name})
    add_custom_command(OUTPUT ${copy}.gz
      COMMAND ${CMAKE_COMMAND} -E copy ${source} ${copy}
      COMMAND ${PENDREL_GZIP} -9nf ${copy}
      DEPENDS ${source}
      COMMENT "Compressing ${name}"
      VERBATIM)
    set(pendrel_gzipped ${pendrel_gzipped} ${copy}.gz PARENT_SCOPE)
    install(FILES ${copy}.gz DESTINATION ${destination})
  else()
    install(FILES ${source} DESTINATION ${destination} RENAME ${name})
  endif()
endfunction()
pendrel_install_gzipped(${PENDREL_PACKAGING_DIR}/pendrel.1 pendrel.1 ${CMAKE_INSTALL_MANDIR}/man1)
pendrel_install_gzipped(${PENDREL_PACKAGING_DIR}/changelog changelog ${CMAKE_INSTALL_DOCDIR})
# Debian wants the licence as share/doc/<package>/copyright.
install(FILES ${CMAKE_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright)
add_custom_target(pendrel_packaging_files ALL DEPENDS ${pendrel_gzipped})

# The install test installs this very build into a temporary prefix and packs it.
if(TARGET test_install)
  string(JOIN " " icon_sizes ${PENDREL_ICON_SIZES})
  target_compile_definitions(test_install PRIVATE
    PENDREL_BUILD_DIR="${CMAKE_BINARY_DIR}"
    PENDREL_CMAKE_COMMAND="${CMAKE_COMMAND}"
    PENDREL_CPACK_COMMAND="${CMAKE_CPACK_COMMAND}"
    PENDREL_ICON_SIZES="${icon_sizes}"
    PENDREL_APPSTREAM_ID="${PENDREL_APPSTREAM_ID}"
    PENDREL_MODULEDIR="${PENDREL_INSTALL_MODULEDIR}"
    PENDREL_HARDENED=${PENDREL_HARDENED})
  add_dependencies(test_install pendrel pendrel_window pendrel_id3v2 pendrel_packaging_files)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pendrel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Pendrel developers")
set(CPACK_PACKAGE_CONTACT "Pendrel developers <pendrel@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "text track lists from the ID3 tags of MP3 playlists")
set(CPACK_PACKAGE_DESCRIPTION [=[Pendrel reads an M3U playlist of MP3 files and writes a plain-text track list,
one line per tagged file, made from each file's ID3 tag (version 1, or 2 when
asked) through a format string with a live preview. The window remembers its
fields between runs, and a command line does the same job without a window.]=])
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# dpkg-shlibdeps names the libraries the program and its window program link (Qt,
# the C and C++ run-time) with the versions their symbols need. Named here is only what it cannot see: the
# platform plugins that Qt loads at run time (the X11 back end; the Wayland one is
# recommended) and a font that has Cyrillic, since every text of the window is
# Russian. Recommended besides: Qt's own Russian texts for the standard buttons and
# the file dialog (the window is English there without them), and xdg-open, which
# opens the finished list. Without dpkg-shlibdeps the Qt libraries are named by hand.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, qt6-translations-l10n, qt6-wayland")
find_program(PENDREL_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(PENDREL_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  string(PREPEND CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6core6 (>= 6.4), libqt6gui6 (>= 6.4), libqt6widgets6 (>= 6.4), libtag1v5 (>= 1.11), ")
endif()

# Two package builds of one commit are byte-identical: every time stamp in the
# package is the last commit's (SOURCE_DATE_EPOCH, unless the caller sets it), read
# when cpack runs, so a commit made after configuring counts too.
set(CPACK_PENDREL_SOURCE_DIR ${CMAKE_SOURCE_DIR})
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_SOURCE_DIR}/cmake/PackageTime.cmake)

set(CPACK_SOURCE_GENERATOR TXZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build[^/]*/")

include(CPack)
