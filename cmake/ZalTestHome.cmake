# Every test program runs with a HOME of its own, emptied before each run, so
# programs that ctest runs side by side never share a writable folder. The
# wave cache is built once per run by the fixture test zal_wave_cache and
# reached from each HOME through a link to that one read-only file; the
# sanitizer trees point ZAL_TEST_WAVE_CACHE at the main tree's.
set(ZAL_TEST_WAVE_CACHE ${CMAKE_BINARY_DIR}/test-wave-cache/wavecache.dat
    CACHE FILEPATH "The wave cache that every test HOME links to")
set(ZAL_TEST_HOMES ${CMAKE_BINARY_DIR}/test-homes)

# A sanitizer tree builds and runs only the tests listed for its sanitizer
# (zal_sanitize in tests/CMakeLists.txt); the others stay defined, left out of
# the build and disabled in ctest, so their folders' settings still apply.
function(zal_test_in_this_tree name out)
    if(ZAL_SANITIZER_TREE AND NOT name IN_LIST ZAL_SANITIZER_TESTS)
        set(${out} OFF PARENT_SCOPE)
    else()
        set(${out} ON PARENT_SCOPE)
    endif()
endfunction()

# zal_add_test_in_home(NAME name COMMAND command... [ENVIRONMENT var=value...]
#                      [PROGRAMS target...])
# The test's HOME (and ZAL_TEST_HOME) is <build>/test-homes/<name>. PROGRAMS
# are the targets it runs that no test program links (a sanitizer tree builds
# them only for a test it runs).
# scripts/test.sh gives ctest two slots per core: a test takes two (PROCESSORS
# 2, a core it keeps busy) unless its folder marks it as one that mostly waits
# (on servers, time limits, a window manager) with PROCESSORS 1.
function(zal_add_test_in_home)
    cmake_parse_arguments(A "" "NAME" "COMMAND;ENVIRONMENT;PROGRAMS" ${ARGN})
    add_test(NAME ${A_NAME}
        COMMAND /bin/sh ${CMAKE_SOURCE_DIR}/tests/support/run_in_own_home.sh
                ${ZAL_TEST_HOMES}/${A_NAME} ${ZAL_TEST_WAVE_CACHE} ${A_COMMAND})
    set(environment ZAL_SOURCE_DIR=${CMAKE_SOURCE_DIR} ZAL_BINARY_DIR=${CMAKE_BINARY_DIR} PYTHONDONTWRITEBYTECODE=1)
    list(APPEND environment ${A_ENVIRONMENT})
    set_tests_properties(${A_NAME} PROPERTIES FIXTURES_REQUIRED zal_wave_cache ENVIRONMENT "${environment}" PROCESSORS 2)
    zal_test_in_this_tree(${A_NAME} wanted)
    if(NOT wanted)
        set_tests_properties(${A_NAME} PROPERTIES DISABLED TRUE)
    elseif(A_PROGRAMS)
        add_custom_target(${A_NAME}_programs ALL)
        add_dependencies(${A_NAME}_programs ${A_PROGRAMS})
    endif()
endfunction()
