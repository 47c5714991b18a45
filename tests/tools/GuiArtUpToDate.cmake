# Draws the editor's artwork again into a scratch folder and compares it, pixel
# by pixel, with the images committed in resources/art: a change to the
# generator that was not followed by a fresh run would otherwise ship stale art.
#   cmake -DGENERATOR=... -DCOMMITTED=<repo>/resources/art -DSCRATCH=<folder> -P GuiArtUpToDate.cmake
file(REMOVE_RECURSE ${SCRATCH})
file(MAKE_DIRECTORY ${SCRATCH})
execute_process(COMMAND ${GENERATOR} ${SCRATCH} RESULT_VARIABLE drawn)
if(NOT drawn EQUAL 0)
    message(FATAL_ERROR "the generator failed: ${drawn}")
endif()

file(GLOB fresh RELATIVE ${SCRATCH} ${SCRATCH}/*.png)
file(GLOB committed RELATIVE ${COMMITTED} ${COMMITTED}/*.png)
list(SORT fresh)
list(SORT committed)
if(NOT fresh STREQUAL committed)
    message(FATAL_ERROR "image sets differ:\n drawn: ${fresh}\n committed: ${committed}")
endif()

set(stale "")
foreach(name ${fresh})
    execute_process(COMMAND compare -metric AE ${SCRATCH}/${name} ${COMMITTED}/${name} null:
                    RESULT_VARIABLE same ERROR_VARIABLE differing OUTPUT_QUIET)
    if(NOT same EQUAL 0)
        list(APPEND stale "${name} (${differing} pixels)")
    endif()
endforeach()
if(stale)
    message(FATAL_ERROR "out of date, run zal_make_gui_art resources/art: ${stale}")
endif()
