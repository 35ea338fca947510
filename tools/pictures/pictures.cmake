# Makes the README's pictures: plays the key script on the headless host, then draws the
# screens with the page's font and colours. With COMPARE_DIR it checks that they are, byte
# for byte, the ones in that folder, and fails naming each one that is not.
#   cmake -DCAPTURE=<screen_capture> -DPYTHON=<python3> -DUNIFONT_HEX=<unifont.hex>
#         -DSOURCE_DIR=<repository> -DOUT_DIR=<folder> [-DCOMPARE_DIR=<folder>] -P pictures.cmake
foreach(v CAPTURE PYTHON UNIFONT_HEX SOURCE_DIR OUT_DIR)
  if(NOT ${v})
    message(FATAL_ERROR "${v} is not set")
  endif()
endforeach()

# The pictures and the virtual times they show, in milliseconds since the program's start: the
# menu; a level in play; and the game from the menu on, for about 20 s, as an animation.
set(until 30000)
set(pictures menu.png=1400 play.png=30000 game.png=200-22000)

set(dir ${SOURCE_DIR}/tools/pictures)
file(MAKE_DIRECTORY ${OUT_DIR})
execute_process(COMMAND ${CAPTURE} ${dir}/game.keys ${until} ${OUT_DIR}/screens
                COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${PYTHON} ${dir}/render.py ${OUT_DIR}/screens ${UNIFONT_HEX}
                        ${SOURCE_DIR} ${OUT_DIR} ${pictures}
                COMMAND_ERROR_IS_FATAL ANY)
file(REMOVE ${OUT_DIR}/screens)

if(COMPARE_DIR)
  set(differ "")
  foreach(p ${pictures})
    string(REGEX REPLACE "=.*" "" name ${p})
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT_DIR}/${name}
                            ${COMPARE_DIR}/${name} RESULT_VARIABLE same)
    if(NOT same EQUAL 0)
      string(APPEND differ " ${name}")
    endif()
  endforeach()
  if(differ)
    message(FATAL_ERROR "not what the project makes today:${differ} (in ${COMPARE_DIR}); "
                        "make them again with the target pictures and commit them")
  endif()
  message(STATUS "the pictures in ${COMPARE_DIR} are what the project makes today")
endif()
