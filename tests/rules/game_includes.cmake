# The game reaches the platform only through its seam. A file under src/core, src/level,
# src/ui or src/sounds may include the seam (platform/platform.h and the key codes it brings,
# platform/keys.h), the game's own headers and the standard headers (<name>, no folder and
# no extension); anything else, a host or a model of the platform included, fails.
#   cmake -DSOURCE_DIR=<repository> -P game_includes.cmake
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "SOURCE_DIR is not set")
endif()

set(seam_or_game "^(platform/(platform|keys)\\.h|(core|level|ui|sounds)/[A-Za-z0-9_]+\\.h)$")
set(standard "^[a-z_0-9]+$")

file(GLOB_RECURSE files LIST_DIRECTORIES false
     ${SOURCE_DIR}/src/core/* ${SOURCE_DIR}/src/level/* ${SOURCE_DIR}/src/ui/*
     ${SOURCE_DIR}/src/sounds/*)
set(bad "")
foreach(file ${files})
  file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include")
  file(RELATIVE_PATH name ${SOURCE_DIR} ${file})
  foreach(line ${lines})
    if(line MATCHES "#[ \t]*include[ \t]*\"([^\"]+)\"")
      if(CMAKE_MATCH_1 MATCHES "${seam_or_game}")
        continue()
      endif()
    elseif(line MATCHES "#[ \t]*include[ \t]*<([^>]+)>")
      if(CMAKE_MATCH_1 MATCHES "${standard}")
        continue()
      endif()
    endif()
    string(APPEND bad "  ${name}: ${line}\n")
  endforeach()
endforeach()
list(LENGTH files count)
if(bad)
  message(FATAL_ERROR "the game includes more than the platform's seam:\n${bad}")
endif()
message(STATUS "${count} game files include only the seam, each other and standard headers")
