# Installation layout, desktop integration and the Debian package.
include(GNUInstallDirs)
# The program lives in a folder of its own beside its fixed files; the same under
# /usr (the Debian package) as under ~/.local.
set(VELMORA_PROGRAM_DIR lib/velmora)
install(TARGETS velmora RUNTIME DESTINATION ${VELMORA_PROGRAM_DIR})
foreach(f ${VELMORA_BESIDE})
  if(EXISTS ${f})
    install(FILES ${f} DESTINATION ${VELMORA_PROGRAM_DIR})
  endif()
endforeach()

# Desktop integration: menu entry, icons, AppStream metainfo, and bin/velmora on the PATH.
install(FILES ${CMAKE_SOURCE_DIR}/res/velmora.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/res/org.velmora.velmora.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
# Our own mailcap entries, so that update-mime does not derive them from the menu
# entry: a viewer for PDF and OpenDocument is left alone, and RTF and Word files get
# a low priority, below any viewer's.
install(FILES ${CMAKE_SOURCE_DIR}/res/mime/velmora DESTINATION lib/mime/packages)
foreach(size 16 24 32 48 64 128 256)
  install(FILES ${CMAKE_SOURCE_DIR}/res/icons/velmora-${size}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME velmora.png)
endforeach()
# The launcher finds the program relative to itself, so any install prefix works.
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/velmora-launcher CONTENT [=[#!/bin/sh
here=$(dirname "$(readlink -f "$0")")
exec "$here/../@VELMORA_PROGRAM_DIR@/velmora" "$@"
]=] @ONLY)
install(PROGRAMS ${CMAKE_BINARY_DIR}/velmora-launcher DESTINATION ${CMAKE_INSTALL_BINDIR} RENAME velmora)

# The manual page and the Debian documents (copyright, changelog), the version
# taken from project(); compressed as Debian wants them (gzip -9n: no name, no time).
find_program(VELMORA_GZIP gzip REQUIRED)
configure_file(${CMAKE_SOURCE_DIR}/res/velmora.1.in ${CMAKE_BINARY_DIR}/doc/velmora.1 @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/res/debian/changelog.in ${CMAKE_BINARY_DIR}/doc/changelog @ONLY)
foreach(doc velmora.1 changelog)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/doc/${doc}.gz
    COMMAND ${VELMORA_GZIP} -9nf -k ${CMAKE_BINARY_DIR}/doc/${doc}
    DEPENDS ${CMAKE_BINARY_DIR}/doc/${doc} VERBATIM)
  list(APPEND VELMORA_DOCS ${CMAKE_BINARY_DIR}/doc/${doc}.gz)
endforeach()
add_custom_target(velmora_docs ALL DEPENDS ${VELMORA_DOCS})
install(FILES ${CMAKE_BINARY_DIR}/doc/velmora.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_BINARY_DIR}/doc/changelog.gz ${CMAKE_SOURCE_DIR}/res/debian/copyright
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/velmora)

# The Debian package: cpack -G DEB in the build folder makes velmora_<version>_<arch>.deb.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velmora)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "qualitative analysis of texts: code transcripts, count coded segments")
# Lines of at most 80 characters, as Debian's control files want them.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Velmora opens a transcript (plain text in any common encoding, RTF, or the"
  "text of a .docx, .odt or .pdf file), loads a code list (an INI file with one"
  "section per code) and wraps selected segments in the code's tags, shown in"
  "its colour. Auto Code applies every code's pattern to the whole document;"
  "Statistics counts each code's segments and writes an HTML report and a CSV"
  "file. Studies count over several coded documents and measure the agreement"
  "between two coders; projects and codebooks are exchanged with other tools in"
  "the REFI-QDA format.")
set(CPACK_PACKAGE_CONTACT "The Velmora developers <maintainers@users.noreply.c-seed-227707be.example>")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# A CJK font so that Chinese shows, and xdg-open for the report.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-wqy-microhei | fonts-noto-cjk, xdg-utils")
find_program(VELMORA_DPKG dpkg)
if(VELMORA_DPKG)
  execute_process(COMMAND ${VELMORA_DPKG} --print-architecture
    OUTPUT_VARIABLE VELMORA_DEB_ARCH OUTPUT_STRIP_TRAILING_WHITESPACE)
else()
  set(VELMORA_DEB_ARCH amd64)
endif()
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${VELMORA_DEB_ARCH})
set(CPACK_DEBIAN_FILE_NAME velmora_${PROJECT_VERSION}_${VELMORA_DEB_ARCH}.deb)
include(CPack)
