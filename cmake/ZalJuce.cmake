# JUCE is compiled once per build tree into zal_juce. Our libraries, the
# tests, the tools and the plug-in's shared code all link that one copy; the
# plug-in target adds only its wrappers (processor/CMakeLists.txt).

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

# The modules the engine and the cloud library's requests need; the cloud
# library's dialogs add the GUI basics; the processor, the editor and the
# plug-in need the rest. Every tree builds them all.
set(ZAL_JUCE_CORE_MODULES juce_core juce_audio_basics juce_events)
set(ZAL_JUCE_GUI_MODULES juce_data_structures juce_graphics juce_gui_basics)
set(ZAL_JUCE_PLUGIN_MODULES juce_gui_extra juce_audio_devices juce_audio_formats
    juce_audio_processors juce_audio_utils juce_cryptography)
set(ZAL_JUCE_MODULES ${ZAL_JUCE_CORE_MODULES} ${ZAL_JUCE_GUI_MODULES} ${ZAL_JUCE_PLUGIN_MODULES})

get_target_property(ZAL_JUCE_MODULES_DIR juce::juce_core INTERFACE_INCLUDE_DIRECTORIES)

# JUCE's headers with the settings it was compiled with.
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

# The compiled modules.
add_library(zal_juce STATIC)
foreach(m ${ZAL_JUCE_MODULES})
    target_link_libraries(zal_juce PRIVATE juce::${m})
endforeach()
target_link_libraries(zal_juce PUBLIC zal_juce_headers PRIVATE juce::juce_recommended_config_flags)
# juce_core is one object with JUCE_USE_CURL on: any use of it (files, temporary
# files) needs curl at link time, in the sanitizer trees too.
pkg_check_modules(ZAL_CURL REQUIRED IMPORTED_TARGET libcurl)
target_link_libraries(zal_juce PUBLIC PkgConfig::ZAL_CURL)
if(juce_graphics IN_LIST ZAL_JUCE_MODULES)
    # Debian's JUCE decodes PNG and JPEG with the system libraries.
    target_link_libraries(zal_juce PUBLIC juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
endif()
if(juce_audio_processors IN_LIST ZAL_JUCE_MODULES)
    # What the modules read of the plug-in's settings: its name (the
    # accessibility tree's application name, the JACK client name) and that a
    # standalone program is among its formats.
    target_compile_definitions(zal_juce PRIVATE JucePlugin_Name="ZAL3" JucePlugin_Build_Standalone=1)
endif()
if(NOT ZAL_SANITIZER_TREE)
    # VST3 hosting for the test host (tools/testhost). The plug-in's VST3
    # wrapper then takes the SDK's definitions from here (processor/).
    set(ZAL_JUCE_HOSTS_VST3 ON)
    target_compile_definitions(zal_juce PRIVATE JUCE_PLUGINHOST_VST3=1 JUCE_PLUGINHOST_VST=0
        JUCE_PLUGINHOST_LADSPA=0 JUCE_PLUGINHOST_LV2=0)
endif()

# The sanitizer trees take the GUI side of JUCE without the sanitizers and
# without debug information: instrumenting juce_gui_basics alone takes over
# five minutes of one core. The faults looked for there are in our own code,
# which stays instrumented (ASan still sees every heap block; ThreadSanitizer
# sees every lock through the C library). juce_core, juce_events and
# juce_audio_basics stay instrumented: the engine's threads, the message
# queue and the cloud library's requests run through them. Given a main tree
# that has built (ZAL_JUCE_OBJECTS_FROM, as scripts/test.sh does), a
# sanitizer tree links that tree's objects of those modules instead of
# compiling them again.
# JUCE itself passes null pointers with a size of 0 to memcpy and memcmp (an
# empty MemoryBlock compared or appended): UBSan does not report that in its
# instrumented modules.
if(ZAL_SANITIZE STREQUAL "address")
    foreach(m ${ZAL_JUCE_CORE_MODULES})
        file(GLOB sources ${ZAL_JUCE_MODULES_DIR}/${m}/${m}*.cpp)
        set_source_files_properties(${sources} PROPERTIES COMPILE_OPTIONS "-fno-sanitize=nonnull-attribute")
    endforeach()
endif()
set(ZAL_JUCE_OBJECTS_FROM "" CACHE PATH "A built main tree whose JUCE GUI and plug-in modules a sanitizer tree links")
if(ZAL_SANITIZE)
    foreach(m ${ZAL_JUCE_GUI_MODULES} ${ZAL_JUCE_PLUGIN_MODULES})
        file(GLOB sources ${ZAL_JUCE_MODULES_DIR}/${m}/${m}*.cpp)
        foreach(source ${sources})
            set(object ${ZAL_JUCE_OBJECTS_FROM}/CMakeFiles/zal_juce.dir${source}.o)
            if(ZAL_JUCE_OBJECTS_FROM AND EXISTS ${object})
                set_source_files_properties(${source} PROPERTIES HEADER_FILE_ONLY ON)
                set_source_files_properties(${object} PROPERTIES EXTERNAL_OBJECT ON GENERATED ON)
                target_sources(zal_juce PRIVATE ${object})
            else()
                set_source_files_properties(${source} PROPERTIES COMPILE_OPTIONS "-fno-sanitize=all;-g0")
            endif()
        endforeach()
    endforeach()
endif()
