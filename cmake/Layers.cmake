# Helpers for the project's own libraries, tests and benchmarks.

set(GRS_WARNING_FLAGS -Wall -Wextra -Wno-unused-parameter -Wno-dangling-pointer)

# Third-party libraries used by the layers.
pkg_check_modules(XXHASH REQUIRED IMPORTED_TARGET libxxhash)
pkg_check_modules(LIBSECRET REQUIRED IMPORTED_TARGET libsecret-1 glib-2.0)

add_library(grs_exprtk INTERFACE)
target_include_directories(grs_exprtk SYSTEM INTERFACE /usr/include/mrpt/expr/include)

# All layer libraries, for tests and benchmarks that link whatever exists.
add_library(grs_all INTERFACE)

# grs_add_layer(<name> DIR <folder> [NO_GUI] [DEPS <targets...>])
# A static library of every .cpp below <folder>; headers are included as "<folder>/<file>.h".
# NO_GUI links the framework without its GUI modules (grs_juce_core): a layer below the
# screens that reached for drawing code would not link.
function(grs_add_layer name)
    cmake_parse_arguments(ARG "NO_GUI" "DIR" "DEPS" ${ARGN})
    if(ARG_NO_GUI)
        set(framework grs_juce_core)
    else()
        set(framework grs_juce)
    endif()
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${ARG_DIR}/*.cpp")
    file(GLOB_RECURSE headers CONFIGURE_DEPENDS "${ARG_DIR}/*.h")
    if(NOT sources)
        # A layer with no code yet: an interface target, so dependants still configure.
        add_library(${name} INTERFACE)
        target_include_directories(${name} INTERFACE "${PROJECT_SOURCE_DIR}")
        target_link_libraries(${name} INTERFACE ${framework} ${ARG_DEPS})
        target_link_libraries(grs_all INTERFACE ${name})
        return()
    endif()
    add_library(${name} STATIC ${sources} ${headers})
    target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}")
    target_link_libraries(${name} PUBLIC ${framework} ${ARG_DEPS})
    target_compile_options(${name} PRIVATE ${GRS_WARNING_FLAGS})
    set_target_properties(${name} PROPERTIES
        POSITION_INDEPENDENT_CODE ON
        CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN ON)
    target_link_libraries(grs_all INTERFACE ${name})
endfunction()
