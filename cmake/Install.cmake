# Installation and the Debian package: the program, its desktop entry and its icon in the hicolor
# theme. `cmake --install build` installs; scripts/package builds the .deb with CPack.
include(GNUInstallDirs)
find_package(Qt6 REQUIRED COMPONENTS Gui)

install(TARGETS morivan RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_SOURCE_DIR}/packaging/morivan.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

# The theme's icons are made at build time from the icon compiled into the program.
add_executable(morivan_icon_png ${CMAKE_SOURCE_DIR}/packaging/icon_png.cpp)
target_link_libraries(morivan_icon_png PRIVATE morivan_resources Qt6::Gui)
set(MORIVAN_ICON_SIZES 32 48 64 128 256)
set(MORIVAN_ICON_FILES)
foreach(size ${MORIVAN_ICON_SIZES})
  set(png ${CMAKE_BINARY_DIR}/icons/${size}x${size}/morivan.png)
  add_custom_command(
    OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons/${size}x${size}
    COMMAND morivan_icon_png ${png} ${size}
    DEPENDS morivan_icon_png
    COMMENT "Icon ${size}x${size}"
    VERBATIM)
  list(APPEND MORIVAN_ICON_FILES ${png})
  install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
add_custom_target(morivan_icons ALL DEPENDS ${MORIVAN_ICON_FILES})

install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME morivan)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "モリバン開発チーム")
set(CPACK_PACKAGE_CONTACT "モリバン開発チーム <morivan@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "away board: shows where you have gone on a full-screen display")
set(CPACK_PACKAGE_DESCRIPTION
    "Keeps ten destinations, each with a short note, on ten buttons. One click turns the whole\n\
screen into a black away display on which the destination drifts slowly, with the mouse\n\
pointer hidden; a click brings the board back, through a lock window when a screen password\n\
is set. The user interface is Japanese.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries (Qt 6 Widgets, libsodium, libc, libstdc++, X11) come from dpkg-shlibdeps; the
# parts that are loaded at run time or only used by name are listed here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-ipafont-gothic, qt6-qpa-plugins, libxss1, libxext6")
# The lock's guard locks the session with loginctl (systemd) or xdg-screensaver.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "hicolor-icon-theme, systemd | xdg-utils")
include(CPack)
