# The framework's module code, compiled once into static libraries that the plug-in,
# the tests and the benchmarks all link. JUCE modules are INTERFACE libraries: linking
# one directly would compile its sources again in every target.

set(GRS_JUCE_DEFINITIONS
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=1
    JUCE_LOAD_CURL_SYMBOLS_LAZILY=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0
    JUCE_USE_MP3AUDIOFORMAT=0
    JUCE_USE_LAME_AUDIO_FORMAT=0
    JUCE_USE_WINDOWS_MEDIA_FORMAT=0
    JUCE_STRICT_REFCOUNTEDPOINTER=1
    JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_SILENCE_XCODE_15_LINKER_WARNING=1)

set(GRS_JUCE_MODULES
    juce::juce_core
    juce::juce_events
    juce::juce_data_structures
    juce::juce_audio_basics
    juce::juce_audio_formats
    juce::juce_audio_processors
    juce::juce_dsp
    juce::juce_graphics
    juce::juce_gui_basics
    juce::juce_gui_extra)

# grs_add_framework(<name> [DEFINITIONS ...])
function(grs_add_framework name)
    cmake_parse_arguments(ARG "" "" "DEFINITIONS" ${ARGN})
    add_library(${name} STATIC)
    target_link_libraries(${name} PRIVATE ${GRS_JUCE_MODULES})
    target_compile_definitions(${name} PUBLIC ${GRS_JUCE_DEFINITIONS} ${ARG_DEFINITIONS})
    target_compile_features(${name} PUBLIC cxx_std_20)
    # GCC 12 warns falsely inside the framework's ListenerList.
    target_compile_options(${name} PRIVATE -w)
    # Consumers see the module headers and module definitions without compiling the modules.
    target_include_directories(${name} SYSTEM INTERFACE
        $<TARGET_PROPERTY:${name},INCLUDE_DIRECTORIES>)
    target_compile_definitions(${name} INTERFACE
        $<TARGET_PROPERTY:${name},COMPILE_DEFINITIONS>)
    target_link_libraries(${name} PUBLIC
        juce::pkgconfig_JUCE_CURL_LINUX_DEPS
        juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
    set_target_properties(${name} PROPERTIES
        POSITION_INDEPENDENT_CODE ON
        CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN ON)
endfunction()

# The framework for the plug-in, the layers and their tests.
grs_add_framework(grs_juce)

# The framework with VST3 hosting, for the test program that loads the built bundle as a
# host would. Only built when a target needs it.
grs_add_framework(grs_juce_host DEFINITIONS JUCE_PLUGINHOST_VST3=1)
set_target_properties(grs_juce_host PROPERTIES EXCLUDE_FROM_ALL TRUE)
