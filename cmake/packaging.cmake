# Installation (cmake --install) and the Debian package (cpack -G DEB).
# Include this at the end of the top-level CMakeLists.txt, when every target
# exists.
#
#   cmake --install build --prefix /usr/local
#   cd build && cpack -G DEB          # kmf2pl_<version>_<arch>.deb
#
# Layout under the prefix: bin/kmf2pl and bin/dxyview, the manual pages in
# share/man/man1 (gzip-compressed when gzip is there, as Debian has them), the
# README files, the documents and pictures in docs/ and the examples in
# share/doc/kmf2pl.
include(GNUInstallDirs)

install(TARGETS kmf2pl RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
set(_kmf2pl_pages kmf2pl.1)
if(TARGET dxyview)
  install(TARGETS dxyview RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  list(APPEND _kmf2pl_pages dxyview.1)
endif()

# The manual pages, compressed at build time.  -n leaves the name and the
# time out of the gzip header, so the package is the same from build to build.
find_program(KMF2PL_GZIP gzip)
set(_kmf2pl_page_files "")
foreach(page IN LISTS _kmf2pl_pages)
  set(source ${CMAKE_CURRENT_SOURCE_DIR}/man/${page})
  if(KMF2PL_GZIP)
    set(copy ${CMAKE_CURRENT_BINARY_DIR}/man/${page})
    add_custom_command(
      OUTPUT ${copy}.gz
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/man
      COMMAND ${CMAKE_COMMAND} -E copy ${source} ${copy}
      COMMAND ${KMF2PL_GZIP} -9nf ${copy}
      DEPENDS ${source}
      COMMENT "Compressing the manual page ${page}"
      VERBATIM)
    list(APPEND _kmf2pl_page_files ${copy}.gz)
  else()
    list(APPEND _kmf2pl_page_files ${source})
  endif()
endforeach()
if(KMF2PL_GZIP)
  add_custom_target(kmf2pl_manpages ALL DEPENDS ${_kmf2pl_page_files})
endif()
install(FILES ${_kmf2pl_page_files} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# Documentation: CMAKE_INSTALL_DOCDIR is share/doc/kmf2pl.
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
if(TARGET dxyview AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/preview/README.md)
  install(FILES preview/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME README.dxyview.md)
endif()
install(DIRECTORY examples/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples
        FILES_MATCHING PATTERN "*.kmf" PATTERN "*.svg" PATTERN "*.png")
# The README's pictures and the documents it links to, at the same place
# beside it.
if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/docs)
  install(DIRECTORY docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs
          FILES_MATCHING PATTERN "*.png" PATTERN "*.svg" PATTERN "*.md")
endif()

# The licences, in Debian's machine-readable copyright format (the
# project's MIT licence and the notice of the Hershey glyphs compiled into
# dxyview), and the changelog, compressed as Debian has it.  Any install
# carries them: the licences ask to go with the programs.
install(FILES cmake/debian/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
set(_kmf2pl_changelog ${CMAKE_CURRENT_SOURCE_DIR}/cmake/debian/changelog)
set(KMF2PL_DEB_RELEASE 1)
set(_kmf2pl_deb_version ${PROJECT_VERSION}-${KMF2PL_DEB_RELEASE})
file(STRINGS ${_kmf2pl_changelog} _kmf2pl_latest LIMIT_COUNT 1)
if(NOT _kmf2pl_latest MATCHES "^kmf2pl \\(${_kmf2pl_deb_version}\\) ")
  message(FATAL_ERROR "cmake/debian/changelog begins with \"${_kmf2pl_latest}\", "
                      "but the package is ${_kmf2pl_deb_version}: add its entry")
endif()
if(KMF2PL_GZIP)
  set(_kmf2pl_changelog_gz ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog.Debian.gz)
  add_custom_command(
    OUTPUT ${_kmf2pl_changelog_gz}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/debian
    COMMAND ${CMAKE_COMMAND} -E copy ${_kmf2pl_changelog} ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog.Debian
    COMMAND ${KMF2PL_GZIP} -9nf ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog.Debian
    DEPENDS ${_kmf2pl_changelog}
    COMMENT "Compressing the Debian changelog"
    VERBATIM)
  add_custom_target(kmf2pl_changelog ALL DEPENDS ${_kmf2pl_changelog_gz})
  install(FILES ${_kmf2pl_changelog_gz} DESTINATION ${CMAKE_INSTALL_DOCDIR})
else()
  install(FILES ${_kmf2pl_changelog} DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME changelog.Debian)
endif()

# The Debian package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kmf2pl)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# The package's own revision, as in the changelog's latest entry.
set(CPACK_DEBIAN_PACKAGE_RELEASE ${KMF2PL_DEB_RELEASE})
set(CPACK_PACKAGE_VENDOR "kmf2pl maintainers")
set(CPACK_PACKAGE_CONTACT "kmf2pl maintainers <maintainers@users.noreply.c-seed-9eb924dd.example>")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Roland DXY-GL pen-plotter driver for KMF metafiles")
# The long description; CPack puts the summary above it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "kmf2pl reads a KMF metafile, the line-oriented vector format of a legacy
graphing program, and translates it record by record into the command stream
of a Roland DXY-GL pen plotter: lines, circles, boxes, polygons and points with
their fills, text and Japanese text. The stream goes to a parallel printer
port, a serial port, a file, or nowhere, and it is the same stream, byte for
byte, on every machine.
.
dxyview simulates the plotter on such a stream and draws the sheet as an SVG
picture in real millimetres, with the figures of the plot and an estimate of
the plotting time.")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The package's dependencies are what dpkg-shlibdeps finds the programs
# linked against (Debian: dpkg-dev).  It looks the libraries up in dpkg's
# database, which for a cross build holds the target's only when they are
# installed through multiarch (dpkg --add-architecture arm64; apt-get install
# libstdc++6:arm64): there it is off by default and the libraries that the
# programs link are named without versions.
if(CMAKE_CROSSCOMPILING)
  option(KMF2PL_DEB_SHLIBDEPS "Compute the package's dependencies with dpkg-shlibdeps" OFF)
else()
  option(KMF2PL_DEB_SHLIBDEPS "Compute the package's dependencies with dpkg-shlibdeps" ON)
endif()
if(KMF2PL_DEB_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libgcc-s1, libstdc++6")
  # And what dxyview links where it was found: FreeType and fontconfig for
  # Japanese text, cairo for PNG and PDF.
  if(TARGET dxygl_fonts)
    string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", libfreetype6, libfontconfig1")
  endif()
  if(TARGET dxygl_raster)
    string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", libcairo2")
  endif()
endif()
# dxyview draws Japanese text from an installed Japanese font.
if(TARGET dxygl_fonts)
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-ipafont-gothic | fonts-noto-cjk")
endif()
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# The architecture is the one the programs are built for: the host's for a
# native build, the target's for a cross build with a toolchain file of
# cmake/toolchains.  Set KMF2PL_DEB_ARCHITECTURE to override it.
if(NOT KMF2PL_DEB_ARCHITECTURE)
  set(_kmf2pl_arch "")
  if(CMAKE_CROSSCOMPILING AND KMF2PL_CROSS_TRIPLE)
    execute_process(COMMAND dpkg-architecture -t${KMF2PL_CROSS_TRIPLE} -qDEB_HOST_ARCH
                    OUTPUT_VARIABLE _kmf2pl_arch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  else()
    execute_process(COMMAND dpkg --print-architecture
                    OUTPUT_VARIABLE _kmf2pl_arch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    # -m32 on a 64-bit x86 host builds for i386.
    if(_kmf2pl_arch STREQUAL "amd64" AND CMAKE_SIZEOF_VOID_P EQUAL 4)
      set(_kmf2pl_arch i386)
    endif()
  endif()
  set(KMF2PL_DEB_ARCHITECTURE "${_kmf2pl_arch}" CACHE STRING
      "Debian architecture of the package (empty: the host's, as dpkg prints it)")
endif()
if(KMF2PL_DEB_ARCHITECTURE)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${KMF2PL_DEB_ARCHITECTURE})
endif()

# cpack --config CPackSourceConfig.cmake: the sources without build folders.
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build/" "/build-[^/]*/" "\\\\.plt$")

include(CPack)
