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

# The modules without a screen: what the model, the DSP and the services may use.
set(GRS_JUCE_CORE_MODULES
    juce_core
    juce_events
    juce_data_structures
    juce_audio_basics
    juce_audio_formats
    juce_dsp)

# The modules that draw or host: only the processor and the screen layers use them.
set(GRS_JUCE_GUI_MODULES
    juce_graphics
    juce_gui_basics
    juce_gui_extra
    juce_audio_processors)

# Every module is available to every unit compiled against either framework library, so
# a header sees the same module settings wherever it is compiled (no class changes its
# layout with the library it is compiled in). A non-GUI layer still cannot use GUI code:
# the library it links has none of it. On Linux the core modules' code reads the GUI
# modules' flags only for the web browser (JUCE_WEB_BROWSER=0), so it needs no GUI code.
set(_grs_module_available)
foreach(module IN LISTS GRS_JUCE_CORE_MODULES GRS_JUCE_GUI_MODULES)
    list(APPEND _grs_module_available JUCE_MODULE_AVAILABLE_${module}=1)
endforeach()

# The module targets carry their sources as usage requirements, which would compile a
# module again in every target that links it or a module that depends on it. Each
# framework library below compiles only the modules it names.
foreach(module IN LISTS GRS_JUCE_CORE_MODULES GRS_JUCE_GUI_MODULES)
    get_target_property(_grs_sources ${module} INTERFACE_SOURCES)
    set(GRS_JUCE_SOURCES_${module} ${_grs_sources})
    set_property(TARGET ${module} PROPERTY INTERFACE_SOURCES "")
endforeach()

# grs_add_framework(<name> MODULES <modules...> [LINK <libraries...>] [DEFINITIONS ...])
# A static library of the named modules' code; LINK gives the framework library it builds on.
function(grs_add_framework name)
    cmake_parse_arguments(ARG "" "" "MODULES;LINK;DEFINITIONS" ${ARGN})
    add_library(${name} STATIC)
    foreach(module IN LISTS ARG_MODULES)
        target_sources(${name} PRIVATE ${GRS_JUCE_SOURCES_${module}})
        target_link_libraries(${name} PRIVATE juce::${module})
    endforeach()
    target_link_libraries(${name} PUBLIC ${ARG_LINK})
    target_compile_definitions(${name} PUBLIC ${GRS_JUCE_DEFINITIONS} ${_grs_module_available} ${ARG_DEFINITIONS})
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

# The framework without the GUI modules, for dsp/, editor_model/ and services/.
grs_add_framework(grs_juce_core MODULES ${GRS_JUCE_CORE_MODULES})

# The GUI modules on top of it, for the processor and the screen layers.
grs_add_framework(grs_juce MODULES ${GRS_JUCE_GUI_MODULES} LINK grs_juce_core)

# The whole framework with VST3 hosting, for the test program that loads the built bundle
# as a host would. Only built when a target needs it.
grs_add_framework(grs_juce_host MODULES ${GRS_JUCE_CORE_MODULES} ${GRS_JUCE_GUI_MODULES}
    DEFINITIONS JUCE_PLUGINHOST_VST3=1)
set_target_properties(grs_juce_host PROPERTIES EXCLUDE_FROM_ALL TRUE)
