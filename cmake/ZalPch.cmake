# Most of a translation unit's compile time goes to JUCE's and GoogleTest's
# headers. A target with several sources parses them once, into a
# precompiled header of its own (its flags and definitions are its own).
# A precompiled header is large (up to some 300 MB with every module), so it
# holds only the modules its target's code uses, and only a target with
# enough sources gets one.
set(ZAL_PCH_MIN_SOURCES 6)
set(ZAL_PCH_core juce_core juce_events juce_audio_basics)
set(ZAL_PCH_gui ${ZAL_PCH_core} juce_data_structures juce_graphics juce_gui_basics)
set(ZAL_PCH_plugin ${ZAL_PCH_gui} juce_gui_extra juce_audio_processors)

# zal_precompile(target core|gui|plugin [TESTS]): JUCE's headers of that set
# (those this tree builds) and with TESTS GoogleTest's. With TESTS the
# target's sources are also compiled a few to a unit: the templates they share
# (GoogleTest's, JUCE's) are instantiated once per unit.
function(zal_precompile target set)
    cmake_parse_arguments(A "TESTS" "" "" ${ARGN})
    zal_keep_x_headers_apart(${target})
    if(A_TESTS)
        set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
    endif()
    get_target_property(sources ${target} SOURCES)
    list(FILTER sources INCLUDE REGEX "\\.cpp$")
    list(LENGTH sources count)
    if(count LESS ZAL_PCH_MIN_SOURCES)
        return()
    endif()
    set(headers)
    foreach(m ${ZAL_PCH_${set}})
        if(m IN_LIST ZAL_JUCE_MODULES)
            list(APPEND headers <${m}/${m}.h>)
        endif()
    endforeach()
    if(A_TESTS)
        list(APPEND headers <gtest/gtest.h> <gmock/gmock.h>)
    endif()
    target_precompile_headers(${target} PRIVATE ${headers})
endfunction()

# A source that sets JUCE's options before including it (for the X headers)
# parses JUCE itself, and a source with the X headers (their macros None,
# Status, Bool) is never compiled together with others.
function(zal_keep_x_headers_apart target)
    get_target_property(sources ${target} SOURCES)
    list(FILTER sources INCLUDE REGEX "\\.cpp$")
    get_target_property(dir ${target} SOURCE_DIR)
    foreach(source ${sources})
        cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${dir})
        file(STRINGS ${source} options REGEX "^#define JUCE_")
        file(STRINGS ${source} xheaders REGEX "^#include <X11/")
        if(options OR xheaders)
            set_source_files_properties(${source} TARGET_DIRECTORY ${target}
                PROPERTIES SKIP_PRECOMPILE_HEADERS ON SKIP_UNITY_BUILD_INCLUSION ON)
        endif()
    endforeach()
endfunction()

# The set a test program's libraries call for.
function(zal_pch_set_for_libs libs out)
    set(set core)
    foreach(lib ${libs})
        if(lib STREQUAL zal_gui OR lib STREQUAL zal_processor)
            set(${out} plugin PARENT_SCOPE)
            return()
        elseif(lib STREQUAL kdjuce_widgets OR lib STREQUAL zal_gui_art)
            set(set gui)
        endif()
    endforeach()
    set(${out} ${set} PARENT_SCOPE)
endfunction()
