# What `cmake --install` puts where, as users of a desktop program and of a
# command-line tool expect on Debian: the two programs in bin/, the desktop
# entry, the icon in the hicolor theme, the AppStream metadata, the manual
# pages and the bash completion.  vardlune(1) and the completion are made
# from the built tool's own --help and the icons from the compiled-in window
# icon, so none of them can tell anything the programs do not.  The test-hooks
# twin, the development server, the tests and the benchmarks are never
# installed.  The files come from packaging/; cmake/Package.cmake makes the
# .deb of what is installed here.
include(GNUInstallDirs)

set(VARDLUNE_APP_ID com.vardlune.lite)
set(VARDLUNE_PACKAGE_NAME vardlune-lite)
set(VARDLUNE_PAGE_URL "https://www.${VARDLUNE_VENDOR_HOST}/free-mac-storage-scanner")
set(packaging_in ${PROJECT_SOURCE_DIR}/packaging)
set(packaging_out ${PROJECT_BINARY_DIR}/packaging)
set(doc_dir ${CMAKE_INSTALL_DATAROOTDIR}/doc/${VARDLUNE_PACKAGE_NAME})

# Each version ships with its release notes: a new version without an entry
# in both lists is a mistake to stop at.
file(READ ${packaging_in}/linux/${VARDLUNE_APP_ID}.metainfo.xml.in metainfo)
file(STRINGS ${packaging_in}/linux/changelog.in changelog_top LIMIT_COUNT 1)
if(NOT metainfo MATCHES "<release version=\"${PROJECT_VERSION}\"" OR
   NOT changelog_top MATCHES "\\(${PROJECT_VERSION}\\)")
  message(FATAL_ERROR "version ${PROJECT_VERSION} has no release entry: add one to the <releases> of "
                      "packaging/linux/${VARDLUNE_APP_ID}.metainfo.xml.in and to packaging/linux/changelog.in")
endif()

configure_file(${packaging_in}/linux/${VARDLUNE_APP_ID}.metainfo.xml.in
               ${packaging_out}/${VARDLUNE_APP_ID}.metainfo.xml @ONLY)
configure_file(${packaging_in}/linux/changelog.in ${packaging_out}/changelog @ONLY)
configure_file(${packaging_in}/linux/vardlune-lite.1.in ${packaging_out}/vardlune-lite.1 @ONLY)

install(TARGETS vardlune RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The installed programs bind every symbol at start-up, so that the whole
# relocation table can be made read-only (lintian's hardening-no-bindnow).
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  foreach(program vardlune vardlune-lite)
    if(TARGET ${program})
      target_link_options(${program} PRIVATE LINKER:-z,relro,-z,now)
    endif()
  endforeach()
endif()
install(FILES ${packaging_in}/linux/copyright DESTINATION ${doc_dir})

# The manual pages, the completion and the compressed changelog.
find_package(Python3 COMPONENTS Interpreter)
find_program(HELP2MAN help2man)
if(NOT Python3_Interpreter_FOUND OR NOT HELP2MAN)
  message(WARNING "python3 or help2man not found: no manual page, completion or changelog to install "
                  "(scripts/setup.sh installs them)")
else()
  set(help_pages ${packaging_in}/linux/help_pages.py)
  add_custom_command(
    OUTPUT ${packaging_out}/vardlune.1.gz
    COMMAND Python3::Interpreter ${help_pages} man $<TARGET_FILE:vardlune> ${HELP2MAN} ${PROJECT_VERSION}
            ${packaging_out}/vardlune.1.gz
    DEPENDS vardlune ${help_pages}
    COMMENT "Writing the manual page vardlune(1) from vardlune --help"
    VERBATIM)
  add_custom_command(
    OUTPUT ${packaging_out}/vardlune.bash
    COMMAND Python3::Interpreter ${help_pages} completion $<TARGET_FILE:vardlune> ${packaging_out}/vardlune.bash
    DEPENDS vardlune ${help_pages}
    COMMENT "Writing the bash completion of vardlune from vardlune --help"
    VERBATIM)
  add_custom_command(
    OUTPUT ${packaging_out}/vardlune-lite.1.gz ${packaging_out}/changelog.gz
    COMMAND Python3::Interpreter ${help_pages} gzip ${packaging_out}/vardlune-lite.1 ${packaging_out}/vardlune-lite.1.gz
    COMMAND Python3::Interpreter ${help_pages} gzip ${packaging_out}/changelog ${packaging_out}/changelog.gz
    DEPENDS ${help_pages} ${packaging_out}/vardlune-lite.1 ${packaging_out}/changelog
    VERBATIM)
  add_custom_target(vardlune-docs ALL DEPENDS ${packaging_out}/vardlune.1.gz ${packaging_out}/vardlune.bash
                                              ${packaging_out}/changelog.gz ${packaging_out}/vardlune-lite.1.gz)
  install(FILES ${packaging_out}/vardlune.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${packaging_out}/vardlune.bash RENAME vardlune
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/bash-completion/completions)
  install(FILES ${packaging_out}/changelog.gz DESTINATION ${doc_dir})
  add_test(NAME bash_completion
           COMMAND bash ${packaging_in}/linux/completion_test.sh ${packaging_out}/vardlune.bash $<TARGET_FILE:vardlune>)
  set_tests_properties(bash_completion PROPERTIES LABELS unit)
endif()

# The application's icon, drawn by the same code as its window icon.
if(TARGET vardlune-lite AND CMAKE_SYSTEM_NAME STREQUAL "Linux")
  pkg_check_modules(GDK_PIXBUF REQUIRED IMPORTED_TARGET gdk-pixbuf-2.0)
  add_executable(vardlune-icon-png ${packaging_in}/icon_png.cc)
  target_link_libraries(vardlune-icon-png PRIVATE vardlune_core PkgConfig::GDK_PIXBUF)
  set(icon_args)
  set(icon_files)
  foreach(size 16 22 24 32 48 64 128 256)
    set(file ${packaging_out}/icons/hicolor/${size}x${size}/apps/${VARDLUNE_APP_ID}.png)
    list(APPEND icon_args ${size} ${file})
    list(APPEND icon_files ${file})
    install(FILES ${file} DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
  add_custom_command(
    OUTPUT ${icon_files}
    COMMAND vardlune-icon-png ${icon_args}
    DEPENDS vardlune-icon-png
    COMMENT "Writing the application icon in the hicolor theme's sizes"
    VERBATIM)
  add_custom_target(vardlune-icons ALL DEPENDS ${icon_files})

  install(TARGETS vardlune-lite RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${packaging_in}/linux/${VARDLUNE_APP_ID}.desktop
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications)
  install(FILES ${packaging_out}/${VARDLUNE_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/metainfo)
  if(TARGET vardlune-docs)
    install(FILES ${packaging_out}/vardlune-lite.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endif()
endif()

# The macOS application bundle (docs/macos.md); not built here.
if(TARGET vardlune-lite AND APPLE)
  set(bundle_icon ${packaging_out}/vardlune-lite.icns)
  set_target_properties(vardlune-lite PROPERTIES
    MACOSX_BUNDLE TRUE
    OUTPUT_NAME "Vardlune Lite"
    MACOSX_BUNDLE_INFO_PLIST ${packaging_in}/macos/Info.plist.in
    MACOSX_BUNDLE_GUI_IDENTIFIER ${VARDLUNE_APP_ID}
    MACOSX_BUNDLE_BUNDLE_NAME "Vardlune Lite"
    MACOSX_BUNDLE_BUNDLE_VERSION ${PROJECT_VERSION}
    MACOSX_BUNDLE_SHORT_VERSION_STRING ${PROJECT_VERSION}
    MACOSX_BUNDLE_ICON_FILE vardlune-lite.icns)
  # iconutil wants an .iconset folder: each size once, and twice as dense.
  pkg_check_modules(GDK_PIXBUF REQUIRED IMPORTED_TARGET gdk-pixbuf-2.0)
  add_executable(vardlune-icon-png ${packaging_in}/icon_png.cc)
  target_link_libraries(vardlune-icon-png PRIVATE vardlune_core PkgConfig::GDK_PIXBUF)
  set(iconset ${packaging_out}/vardlune-lite.iconset)
  add_custom_command(
    OUTPUT ${bundle_icon}
    COMMAND vardlune-icon-png 16 ${iconset}/icon_16x16.png 32 ${iconset}/icon_16x16@2x.png
            32 ${iconset}/icon_32x32.png 64 ${iconset}/icon_32x32@2x.png
            128 ${iconset}/icon_128x128.png 256 ${iconset}/icon_128x128@2x.png 256 ${iconset}/icon_256x256.png
    COMMAND iconutil -c icns -o ${bundle_icon} ${iconset}
    DEPENDS vardlune-icon-png
    VERBATIM)
  target_sources(vardlune-lite PRIVATE ${bundle_icon})
  set_source_files_properties(${bundle_icon} PROPERTIES MACOSX_PACKAGE_LOCATION Resources)
  install(TARGETS vardlune-lite BUNDLE DESTINATION .)
endif()

include(${CMAKE_CURRENT_LIST_DIR}/Package.cmake)
