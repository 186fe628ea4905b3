# Installation and the Debian package: the program, its desktop entry, its icon in the hicolor
# theme, its manual page, its AppStream metadata, and the copyright and changelog Debian wants.
# `cmake --install build` installs; scripts/package builds the .deb with CPack.
include(GNUInstallDirs)
find_package(Qt6 REQUIRED COMPONENTS Gui)

# The desktop file and the metadata share this id; it follows the package's contact domain.
set(MORIVAN_APP_ID org.example.morivan CACHE STRING "Reverse-DNS id of the desktop entry")
# Where the project publishes docs/screenshots/, as an https address; without one the metadata
# lists no screenshots, since AppStream takes them only from the web.
set(MORIVAN_SCREENSHOT_URL "" CACHE STRING "https address of the published docs/screenshots/")

# The changelog's newest entry is the release: its version must be the project's.
file(STRINGS ${CMAKE_SOURCE_DIR}/packaging/changelog MORIVAN_CHANGELOG ENCODING UTF-8)
list(GET MORIVAN_CHANGELOG 0 MORIVAN_CHANGELOG_TOP)
if(NOT MORIVAN_CHANGELOG_TOP MATCHES "^morivan \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog begins \"${MORIVAN_CHANGELOG_TOP}\", "
                      "not version ${PROJECT_VERSION}")
endif()
foreach(line ${MORIVAN_CHANGELOG})
  if(line MATCHES "^ -- .*  [A-Z][a-z][a-z], ([0-9]+) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
    set(day ${CMAKE_MATCH_1})
    set(year ${CMAKE_MATCH_3})
    set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
    list(FIND months ${CMAKE_MATCH_2} month)
    math(EXPR month "${month} + 1")
    string(REGEX REPLACE "^(.)$" "0\\1" month ${month})
    string(REGEX REPLACE "^(.)$" "0\\1" day ${day})
    set(MORIVAN_RELEASE_DATE ${year}-${month}-${day})
    break()
  endif()
endforeach()
if(NOT MORIVAN_RELEASE_DATE)
  message(FATAL_ERROR "packaging/changelog: no dated entry")
endif()

# The program writes its autostart entry from the menu entry, under the same id.
file(READ ${CMAKE_SOURCE_DIR}/packaging/morivan.desktop MORIVAN_MENU_ENTRY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${CMAKE_SOURCE_DIR}/packaging/morivan.desktop)
configure_file(${CMAKE_SOURCE_DIR}/board/MenuEntry.h.in
               ${CMAKE_BINARY_DIR}/generated/board/MenuEntry.h @ONLY)
target_include_directories(morivan_windows PRIVATE ${CMAKE_BINARY_DIR}/generated)

install(TARGETS morivan RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_SOURCE_DIR}/packaging/morivan.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications RENAME ${MORIVAN_APP_ID}.desktop)

set(MORIVAN_SCREENSHOTS "")
if(MORIVAN_SCREENSHOT_URL)
  if(NOT MORIVAN_SCREENSHOT_URL MATCHES "^https://")
    message(FATAL_ERROR "MORIVAN_SCREENSHOT_URL must be an https address")
  endif()
  string(REGEX REPLACE "/$" "" base "${MORIVAN_SCREENSHOT_URL}")
  # file, English caption, Japanese caption; the first is the default.
  set(shots
      "main|The board with its ten destinations|十個の行き先が並ぶメイン画面"
      "away|The away display, drifting across the black screen|黒い画面をゆっくり動く行き先"
      "away-two-monitors|The away display on two monitors|二台のモニターでの不在表示"
      "edit|Editing a destination|行き先の編集"
      "lock|The lock window|ロック画面"
      "main-password|The board while a screen password is in force|画面パスワードを設定したメイン画面"
      "notice|The notice menu|お知らせメニュー"
      "password|The screen password dialog|画面パスワードの設定"
      "introduction|The introduction window|紹介の画面"
      "version|The version window|バージョン情報")
  set(MORIVAN_SCREENSHOTS "  <screenshots>\n")
  set(kind " type=\"default\"")
  foreach(shot ${shots})
    string(REPLACE "|" ";" parts "${shot}")
    list(GET parts 0 name)
    list(GET parts 1 en)
    list(GET parts 2 ja)
    if(NOT EXISTS ${CMAKE_SOURCE_DIR}/docs/screenshots/${name}.png)
      message(FATAL_ERROR "docs/screenshots/${name}.png is missing")
    endif()
    string(APPEND MORIVAN_SCREENSHOTS
           "    <screenshot${kind}>\n"
           "      <caption>${en}</caption>\n"
           "      <caption xml:lang=\"ja\">${ja}</caption>\n"
           "      <image>${base}/${name}.png</image>\n"
           "    </screenshot>\n")
    set(kind "")
  endforeach()
  string(APPEND MORIVAN_SCREENSHOTS "  </screenshots>\n")
endif()
set(MORIVAN_METAINFO ${CMAKE_BINARY_DIR}/packaging/${MORIVAN_APP_ID}.metainfo.xml)
configure_file(${CMAKE_SOURCE_DIR}/packaging/morivan.metainfo.xml.in ${MORIVAN_METAINFO} @ONLY)
install(FILES ${MORIVAN_METAINFO} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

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

# Manual pages, English and Japanese, and the changelog, compressed as Debian wants them
# (gzip -9n: no name, no time).
configure_file(${CMAKE_SOURCE_DIR}/packaging/morivan.1.in ${CMAKE_BINARY_DIR}/packaging/morivan.1
               @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/packaging/morivan.ja.1.in
               ${CMAKE_BINARY_DIR}/packaging/ja/morivan.1 @ONLY)
set(MORIVAN_GZIPPED)
foreach(pair "packaging/morivan.1|${CMAKE_BINARY_DIR}/packaging/morivan.1"
             "packaging/ja/morivan.1|${CMAKE_BINARY_DIR}/packaging/ja/morivan.1"
             "packaging/changelog.gz|${CMAKE_SOURCE_DIR}/packaging/changelog")
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 out)
  list(GET pair 1 in)
  if(NOT out MATCHES "\\.gz$")
    set(out ${out}.gz)
  endif()
  add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/${out}
    COMMAND sh -c "gzip -9n < \"$0\" > \"$1\"" ${in} ${CMAKE_BINARY_DIR}/${out}
    DEPENDS ${in}
    COMMENT "Compressing ${out}"
    VERBATIM)
  list(APPEND MORIVAN_GZIPPED ${CMAKE_BINARY_DIR}/${out})
endforeach()
add_custom_target(morivan_docs ALL DEPENDS ${MORIVAN_GZIPPED})
install(FILES ${CMAKE_BINARY_DIR}/packaging/morivan.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_BINARY_DIR}/packaging/ja/morivan.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/ja/man1)
install(FILES ${CMAKE_BINARY_DIR}/packaging/changelog.gz ${CMAKE_SOURCE_DIR}/packaging/copyright
              ${CMAKE_SOURCE_DIR}/README.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME morivan)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "モリバン開発チーム")
set(CPACK_PACKAGE_CONTACT "モリバン開発チーム <morivan@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "away board: shows where you have gone on a full-screen display")
# Debian wants the long description in lines of at most 80 characters.
set(CPACK_PACKAGE_DESCRIPTION
    "Keeps ten destinations, each with a short note, on ten buttons. One click\n\
turns the whole screen into a black away display on which the destination\n\
drifts slowly, with the mouse pointer hidden; a click brings the board back,\n\
through a lock window when a screen password is set. The user interface is\n\
Japanese.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries (Qt 6 Widgets, libsodium, libargon2, libc, libstdc++, X11) come from
# dpkg-shlibdeps; the parts that are loaded at run time or only used by name (the platform
# plugins, the fonts, the toolkit's own Japanese texts, the screen saver and overlay libraries)
# are listed here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "fonts-ipafont-gothic, qt6-qpa-plugins, qt6-translations-l10n, libxss1, libxext6, libxcomposite1, libxfixes3")
# The lock's guard locks the session with loginctl (systemd) or xdg-screensaver; a Wayland
# session runs the program on Qt's Wayland platform.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "hicolor-icon-theme, systemd | xdg-utils, qt6-wayland")
include(CPack)
