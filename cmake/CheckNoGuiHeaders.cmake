# Fails when a source below one of the folders in DIRS (a list, relative to ROOT) includes
# a header of a GUI module (its module header or any of its own files) or JuceHeader.h:
# the layers below the screens link the framework without those modules.
#   cmake -DROOT=<folder> -DDIRS=<a;b> -P CheckNoGuiHeaders.cmake
set(_pattern "^[ \t]*#[ \t]*include[ \t]*[<\"](juce_graphics/|juce_gui_basics/|juce_gui_extra/|juce_audio_processors/|([^>\"]*/)?JuceHeader\\.h)")
set(_found "")
foreach(dir IN LISTS DIRS)
    file(GLOB_RECURSE _files "${ROOT}/${dir}/*.h" "${ROOT}/${dir}/*.hpp" "${ROOT}/${dir}/*.cpp" "${ROOT}/${dir}/*.cc")
    foreach(file IN LISTS _files)
        file(STRINGS "${file}" _lines REGEX "#[ \t]*include")
        foreach(line IN LISTS _lines)
            if(line MATCHES "${_pattern}")
                file(RELATIVE_PATH _rel "${ROOT}" "${file}")
                string(STRIP "${line}" line)
                string(APPEND _found "  ${_rel}: ${line}\n")
            endif()
        endforeach()
    endforeach()
endforeach()
if(_found)
    message(FATAL_ERROR "GUI module headers included below the screen layers (${DIRS}):\n${_found}")
endif()
message(STATUS "No GUI module header in: ${DIRS}")
