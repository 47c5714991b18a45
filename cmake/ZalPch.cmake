# Most of a translation unit's compile time goes to JUCE's and GoogleTest's
# headers and to the templates they instantiate. So a target with several
# sources is compiled a few sources to a unit (a unity build: one unit parses
# the headers and instantiates a template once for all its sources), and the
# units take JUCE's (and GoogleTest's) headers precompiled.
#
# A precompiled header is large (320-360 MB with every module) and every unit
# that uses it reads it whole, so there are few of them: one per kind of
# target, shared (REUSE_FROM) by every target whose flags are the
# same: the libraries share one, the test programs (default visibility, their
# own optimisation level) another. The benchmarks and the small tools, a unit
# or two each, parse the headers themselves.
#
# Names local to a source (anonymous namespaces, statics) must be unique
# within its target: units put sources together.
set(ZAL_PCH_MIN_SOURCES 2)
set(ZAL_UNITY_BATCH_SIZE 10)
set(ZAL_PCH_MODULES juce_core juce_events juce_audio_basics juce_data_structures juce_graphics
    juce_gui_basics juce_gui_extra juce_audio_processors)

# zal_unity(target): compiles the target's sources a few to a unit.
function(zal_unity target)
    zal_keep_x_headers_apart(${target})
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${ZAL_UNITY_BATCH_SIZE})
endfunction()

# zal_precompile(target [TESTS]): a unity build on the precompiled headers of
# every JUCE module this tree builds (with TESTS GoogleTest's too). One set for
# all: a unit reads more headers than it needs for little, while another set
# costs a build and a read of hundreds of MB.
function(zal_precompile target)
    cmake_parse_arguments(A "TESTS" "" "" ${ARGN})
    zal_unity(${target})
    get_target_property(sources ${target} SOURCES)
    list(FILTER sources INCLUDE REGEX "\\.cpp$")
    list(LENGTH sources count)
    if(count LESS ZAL_PCH_MIN_SOURCES)
        return()
    endif()
    # A test program keeps default visibility and compiles as an executable,
    # a library as shared-object code: their headers are compiled apart.
    get_target_property(type ${target} TYPE)
    if(A_TESTS AND type STREQUAL "EXECUTABLE")
        set(donor zal_pch_tests)
    elseif(NOT A_TESTS AND type MATCHES "LIBRARY")
        set(donor zal_pch_libraries)
    else()
        message(FATAL_ERROR "zal_precompile: ${target} is neither a library nor a test program")
    endif()
    if(NOT TARGET ${donor})
        zal_pch_donor(${donor} ${A_TESTS})
    endif()
    target_precompile_headers(${target} REUSE_FROM ${donor})
endfunction()

# The target that compiles a shared precompiled header: an empty source with
# the same flags as the targets that reuse it.
function(zal_pch_donor donor tests)
    set(headers)
    foreach(m ${ZAL_PCH_MODULES})
        if(m IN_LIST ZAL_JUCE_MODULES)
            list(APPEND headers <${m}/${m}.h>)
        endif()
    endforeach()
    if(tests)
        add_executable(${donor} EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/cmake/ZalPchDonor.cpp)
        target_link_libraries(${donor} PRIVATE zal_juce GTest::gtest GTest::gmock)
        target_compile_options(${donor} PRIVATE ${ZAL_TEST_COMPILE_OPTIONS})
        list(APPEND headers <gtest/gtest.h> <gmock/gmock.h>)
    else()
        add_library(${donor} OBJECT EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/cmake/ZalPchDonor.cpp)
        target_link_libraries(${donor} PRIVATE zal_juce_headers)
    endif()
    target_precompile_headers(${donor} PRIVATE ${headers})
endfunction()

# A source that sets JUCE's options before including it (for the X headers)
# parses JUCE itself; a source with the X headers (their macros None, Status,
# Bool) is never compiled together with others, but may take JUCE's headers
# precompiled, as they then come first.
function(zal_keep_x_headers_apart target)
    get_target_property(sources ${target} SOURCES)
    list(FILTER sources INCLUDE REGEX "\\.cpp$")
    get_target_property(dir ${target} SOURCE_DIR)
    foreach(source ${sources})
        cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${dir})
        file(STRINGS ${source} options REGEX "^#define JUCE_")
        file(STRINGS ${source} xheaders REGEX "^#include <X11/")
        if(options)
            set_source_files_properties(${source} TARGET_DIRECTORY ${target}
                PROPERTIES SKIP_PRECOMPILE_HEADERS ON SKIP_UNITY_BUILD_INCLUSION ON)
        elseif(xheaders)
            set_source_files_properties(${source} TARGET_DIRECTORY ${target}
                PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
        endif()
    endforeach()
endfunction()
