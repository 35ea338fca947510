# What `cmake --install` puts in place and, with RINGELIX_PACKAGE, the Debian package that
# CPack's DEB generator makes of it: the game in /usr/games, the man page, the desktop entry,
# AppStream metadata, the icons, the copyright and the changelog.

# Debian keeps games in /usr/games; a plain install puts the game with the other programs.
# Empty means that default, so that a tree configured once without the package and then with
# it still puts the game where the package wants it.
set(RINGELIX_INSTALL_BINDIR "" CACHE STRING
    "Where the game goes under the prefix (empty: games for the package, else bin)")
if(RINGELIX_INSTALL_BINDIR)
  set(GAME_BINDIR ${RINGELIX_INSTALL_BINDIR})
elseif(RINGELIX_PACKAGE)
  set(GAME_BINDIR games)
else()
  set(GAME_BINDIR ${CMAKE_INSTALL_BINDIR})
endif()

install(TARGETS ringelix RUNTIME DESTINATION ${GAME_BINDIR})

if(NOT RINGELIX_PACKAGE)
  install(FILES doc/ringelix.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
  return()
endif()

set(RINGELIX_APP_ID io.github.ringelix.Ringelix)
set(PACKAGE_DIR ${CMAKE_BINARY_DIR}/package)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)

find_program(GZIP gzip REQUIRED)
find_program(PYTHON3 python3 REQUIRED)
set(UNIFONT_HEX /usr/share/unifont/unifont.hex CACHE FILEPATH "Unifont's glyphs, .hex format")
if(NOT EXISTS ${UNIFONT_HEX})
  message(FATAL_ERROR "the package's icons come from Debian's unifont package: apt-get install unifont")
endif()

# Debian wants the man page and the changelog compressed as gzip -9n does it: the most, and
# with no name or time stamp in the header, so that the same text gives the same bytes.
function(ringelix_gzip source output)
  get_filename_component(name ${output} NAME_WLE)
  get_filename_component(dir ${output} DIRECTORY)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${dir}/${name}
    COMMAND ${GZIP} -9nf ${dir}/${name}
    DEPENDS ${source}
    COMMENT "Compressing ${name}"
    VERBATIM)
endfunction()
ringelix_gzip(${PROJECT_SOURCE_DIR}/doc/ringelix.6 ${PACKAGE_DIR}/man/ringelix.6.gz)
ringelix_gzip(${PROJECT_SOURCE_DIR}/data/changelog ${PACKAGE_DIR}/doc/changelog.gz)

# The snake's head, yellow on black, from the font the page uses.
set(ICON_SIZES 16 32 48 64 128 256)
set(ICON_FILES ${PACKAGE_DIR}/icons/ringelix.svg)
foreach(size ${ICON_SIZES})
  list(APPEND ICON_FILES ${PACKAGE_DIR}/icons/ringelix-${size}.png)
endforeach()
add_custom_command(
  OUTPUT ${ICON_FILES}
  COMMAND ${PYTHON3} ${PROJECT_SOURCE_DIR}/data/icons/make_icons.py ${UNIFONT_HEX}
          ${PACKAGE_DIR}/icons ${ICON_SIZES}
  DEPENDS ${PROJECT_SOURCE_DIR}/data/icons/make_icons.py ${UNIFONT_HEX}
  COMMENT "Making the icons"
  VERBATIM)

add_custom_target(ringelix_package_files ALL
  DEPENDS ${PACKAGE_DIR}/man/ringelix.6.gz ${PACKAGE_DIR}/doc/changelog.gz ${ICON_FILES})

# The desktop entry starts the game where the package puts it.
set(RINGELIX_EXEC ${CPACK_PACKAGING_INSTALL_PREFIX}/${GAME_BINDIR}/ringelix)
configure_file(data/ringelix.desktop.in ${PACKAGE_DIR}/ringelix.desktop @ONLY)

set(DATA_DIR ${CMAKE_INSTALL_DATAROOTDIR})
install(FILES ${PACKAGE_DIR}/man/ringelix.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES data/copyright ${PACKAGE_DIR}/doc/changelog.gz DESTINATION ${DATA_DIR}/doc/ringelix)
install(FILES ${PACKAGE_DIR}/ringelix.desktop DESTINATION ${DATA_DIR}/applications)
install(FILES data/${RINGELIX_APP_ID}.metainfo.xml DESTINATION ${DATA_DIR}/metainfo)
foreach(size ${ICON_SIZES})
  install(FILES ${PACKAGE_DIR}/icons/ringelix-${size}.png
          DESTINATION ${DATA_DIR}/icons/hicolor/${size}x${size}/apps RENAME ringelix.png)
endforeach()
install(FILES ${PACKAGE_DIR}/icons/ringelix.svg DESTINATION ${DATA_DIR}/icons/hicolor/scalable/apps)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ringelix)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Ringelix maintainers <maintainers@users.noreply.c-seed-cc595702.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "snake game for an 80x25 colour text screen")
set(CPACK_PACKAGE_DESCRIPTION
    "Ringelix is a snake game for the terminal, with German texts. Pick one of
eight speeds, steer the snake through ten walled levels and eat the numbered
goodies 1 to 9: each one makes the snake longer and raises the score. Walls
and the snake's own body cost one of three lives; every level hides an extra
one. The sound effects play through ALSA where its library is installed.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The game loads the sound library at run time and plays silent without it.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS libasound2)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# Stripped as Debian strips its packages' programs: the compilers' names (.comment) go too.
set(CPACK_STRIP_FILES ON)
add_custom_command(TARGET ringelix POST_BUILD
  COMMAND ${CMAKE_OBJCOPY} --remove-section=.comment $<TARGET_FILE:ringelix> VERBATIM)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/package_modes.cmake)
include(CPack)
