# JUCE is compiled once per build tree into zal_juce; our own libraries only
# use its headers (zal_juce_headers), so the plug-in target can compile its
# own copy with the wrapper's settings without duplicate symbols.

set(ZAL_JUCE_DEFINITIONS
    JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=1
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_STRICT_REFCOUNTEDPOINTER=1)

if(ZAL_ENGINE_ONLY)
    set(ZAL_JUCE_MODULES juce_core juce_audio_basics)
elseif(ZAL_CLOUD_ONLY AND NOT ZAL_CLOUD_GUI)
    set(ZAL_JUCE_MODULES juce_core juce_events)
elseif(ZAL_CLOUD_ONLY)
    set(ZAL_JUCE_MODULES juce_core juce_events juce_data_structures juce_graphics juce_gui_basics)
else()
    set(ZAL_JUCE_MODULES juce_core juce_events juce_data_structures juce_graphics
        juce_gui_basics juce_gui_extra juce_audio_basics juce_audio_devices
        juce_audio_formats juce_audio_processors juce_audio_utils juce_cryptography)
endif()

get_target_property(ZAL_JUCE_MODULES_DIR juce::juce_core INTERFACE_INCLUDE_DIRECTORIES)

# Header-only use of JUCE for our libraries.
add_library(zal_juce_headers INTERFACE)
target_include_directories(zal_juce_headers SYSTEM INTERFACE ${ZAL_JUCE_MODULES_DIR})
target_compile_definitions(zal_juce_headers INTERFACE ${ZAL_JUCE_DEFINITIONS})
foreach(m ${ZAL_JUCE_MODULES})
    target_compile_definitions(zal_juce_headers INTERFACE JUCE_MODULE_AVAILABLE_${m}=1)
endforeach()
if(CMAKE_BUILD_TYPE STREQUAL "Debug")
    target_compile_definitions(zal_juce_headers INTERFACE DEBUG=1 _DEBUG=1)
else()
    target_compile_definitions(zal_juce_headers INTERFACE NDEBUG=1 _NDEBUG=1)
endif()

# The compiled modules, linked by tests, tools and benchmarks.
add_library(zal_juce STATIC)
foreach(m ${ZAL_JUCE_MODULES})
    target_link_libraries(zal_juce PRIVATE juce::${m})
endforeach()
target_link_libraries(zal_juce PUBLIC zal_juce_headers PRIVATE juce::juce_recommended_config_flags)
# juce_core is one object with JUCE_USE_CURL on: any use of it (files, temporary
# files) needs curl at link time, in the engine-only trees too.
pkg_check_modules(ZAL_CURL REQUIRED IMPORTED_TARGET libcurl)
target_link_libraries(zal_juce PUBLIC PkgConfig::ZAL_CURL)
if(juce_graphics IN_LIST ZAL_JUCE_MODULES)
    # Debian's JUCE decodes PNG and JPEG with the system libraries.
    target_link_libraries(zal_juce PUBLIC juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
endif()
if(NOT ZAL_ENGINE_ONLY AND NOT ZAL_CLOUD_ONLY)
    # VST3 hosting is compiled in once here for the test host, instead of a
    # third copy of JUCE just for it.
    target_compile_definitions(zal_juce PRIVATE JUCE_PLUGINHOST_VST3=1 JUCE_PLUGINHOST_VST=0
        JUCE_PLUGINHOST_LADSPA=0 JUCE_PLUGINHOST_LV2=0)
endif()

# The cloud library's address tree builds JUCE itself without the sanitizers
# and without debug information: instrumenting juce_gui_basics alone takes
# over five minutes of one core. The faults looked for there are in our own
# code, which stays instrumented (ASan still sees every heap block). The
# thread tree keeps JUCE instrumented: ThreadSanitizer needs all of it.
if(ZAL_CLOUD_ONLY AND ZAL_SANITIZE STREQUAL "address")
    set_property(TARGET zal_juce PROPERTY COMPILE_OPTIONS -g0)
endif()
