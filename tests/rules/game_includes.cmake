# The game reaches the platform only through its seam. A file under src/core, src/level,
# src/ui or src/sounds may include the seam (platform/platform.h and the key codes it brings,
# platform/keys.h), the game's own headers and the standard headers (<name>, no folder and
# no extension); anything else, a host or a model of the platform included, fails. The seam
# points one way: a file under src/platform includes only src/platform and the system's
# headers, never a host (src/hosts) or the game. The best scores (src/scores) serve every
# host and so include no host's own code: of src/hosts only what they share, src/hosts/common.
#   cmake -DSOURCE_DIR=<repository> -P game_includes.cmake
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "SOURCE_DIR is not set")
endif()

set(seam_or_game "^(platform/(platform|keys)\\.h|(core|level|ui|sounds)/[A-Za-z0-9_]+\\.h)$")
set(standard "^[a-z_0-9]+$")
set(platform_own "^platform/[A-Za-z0-9_]+\\.h$")
set(no_host "^(hosts/common|platform|scores|core|level|ui|sounds)/[A-Za-z0-9_]+\\.h$")

# The lines of the files that include what the check does not allow, one "  file: line" each.
function(bad_includes out quoted angled)
  set(found "")
  foreach(file ${ARGN})
    file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include")
    file(RELATIVE_PATH name ${SOURCE_DIR} ${file})
    foreach(line ${lines})
      if(line MATCHES "#[ \t]*include[ \t]*\"([^\"]+)\"")
        if(CMAKE_MATCH_1 MATCHES "${quoted}")
          continue()
        endif()
      elseif(line MATCHES "#[ \t]*include[ \t]*<([^>]+)>")
        if(CMAKE_MATCH_1 MATCHES "${angled}")
          continue()
        endif()
      endif()
      string(APPEND found "  ${name}: ${line}\n")
    endforeach()
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE game LIST_DIRECTORIES false
     ${SOURCE_DIR}/src/core/* ${SOURCE_DIR}/src/level/* ${SOURCE_DIR}/src/ui/*
     ${SOURCE_DIR}/src/sounds/*)
file(GLOB_RECURSE platform LIST_DIRECTORIES false ${SOURCE_DIR}/src/platform/*.h
     ${SOURCE_DIR}/src/platform/*.cpp)
bad_includes(bad_game "${seam_or_game}" "${standard}" ${game})
file(GLOB_RECURSE scores LIST_DIRECTORIES false ${SOURCE_DIR}/src/scores/*.h
     ${SOURCE_DIR}/src/scores/*.cpp)
bad_includes(bad_platform "${platform_own}" "." ${platform})
bad_includes(bad_scores "${no_host}" "." ${scores})
if(bad_game)
  message(SEND_ERROR "the game includes more than the platform's seam:\n${bad_game}")
endif()
if(bad_platform)
  message(SEND_ERROR "the platform includes a host or the game:\n${bad_platform}")
endif()
if(bad_scores)
  message(SEND_ERROR "the best scores include a host:\n${bad_scores}")
endif()
if(bad_game OR bad_platform OR bad_scores)
  message(FATAL_ERROR "include rule broken")
endif()
list(LENGTH game count)
list(LENGTH platform platform_count)
list(LENGTH scores scores_count)
message(STATUS "${count} game files include only the seam, each other and standard headers; "
               "${platform_count} platform files and ${scores_count} scores files include no host")
