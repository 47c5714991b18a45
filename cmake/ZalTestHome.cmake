# Every test program runs with a HOME of its own, emptied before each run, so
# programs that ctest runs side by side never share a writable folder. The
# wave cache is built once per run by the fixture test zal_wave_cache and
# reached from each HOME through a link to that one read-only file; the
# sanitizer trees point ZAL_TEST_WAVE_CACHE at the main tree's.
set(ZAL_TEST_WAVE_CACHE ${CMAKE_BINARY_DIR}/test-wave-cache/wavecache.dat
    CACHE FILEPATH "The wave cache that every test HOME links to")
set(ZAL_TEST_HOMES ${CMAKE_BINARY_DIR}/test-homes)

# In a sanitizer tree the folders of the GUI stack set ZAL_TESTS_LISTED_ONLY:
# there a test not named in ZAL_SANITIZER_GUI_TESTS (tests/CMakeLists.txt)
# is left out of the build and disabled in ctest. It stays defined, so the
# folder's own settings for it still apply.
function(zal_test_in_this_tree name out)
    if(ZAL_TESTS_LISTED_ONLY AND NOT name IN_LIST ZAL_SANITIZER_GUI_TESTS)
        set(${out} OFF PARENT_SCOPE)
    else()
        set(${out} ON PARENT_SCOPE)
    endif()
endfunction()

# zal_add_test_in_home(NAME name COMMAND command... [ENVIRONMENT var=value...])
# The test's HOME (and ZAL_TEST_HOME) is <build>/test-homes/<name>.
function(zal_add_test_in_home)
    cmake_parse_arguments(A "" "NAME" "COMMAND;ENVIRONMENT" ${ARGN})
    add_test(NAME ${A_NAME}
        COMMAND /bin/sh ${CMAKE_SOURCE_DIR}/tests/support/run_in_own_home.sh
                ${ZAL_TEST_HOMES}/${A_NAME} ${ZAL_TEST_WAVE_CACHE} ${A_COMMAND})
    set(environment ZAL_SOURCE_DIR=${CMAKE_SOURCE_DIR} ZAL_BINARY_DIR=${CMAKE_BINARY_DIR} PYTHONDONTWRITEBYTECODE=1)
    list(APPEND environment ${A_ENVIRONMENT})
    set_tests_properties(${A_NAME} PROPERTIES FIXTURES_REQUIRED zal_wave_cache ENVIRONMENT "${environment}")
    zal_test_in_this_tree(${A_NAME} wanted)
    if(NOT wanted)
        set_tests_properties(${A_NAME} PROPERTIES DISABLED TRUE)
    endif()
endfunction()
