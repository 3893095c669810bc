# Line tables are all a sanitizer report needs; full debug information made each sanitizer
# build over 10 GB.
macro(grs_line_tables_only)
    foreach(_grs_config IN ITEMS RELWITHDEBINFO DEBUG)
        string(REGEX REPLACE "(^| )-g( |$)" "\\1-g1\\2" CMAKE_C_FLAGS_${_grs_config} "${CMAKE_C_FLAGS_${_grs_config}}")
        string(REGEX REPLACE "(^| )-g( |$)" "\\1-g1\\2" CMAKE_CXX_FLAGS_${_grs_config} "${CMAKE_CXX_FLAGS_${_grs_config}}")
    endforeach()
endmacro()

# Applies the sanitizers named in GRS_SANITIZE to everything built in this tree,
# the framework's module code included, so reports are complete.
if(GRS_SANITIZE)
    string(REPLACE "," ";" _grs_sanitizers "${GRS_SANITIZE}")
    set(_grs_flags "-fno-omit-frame-pointer")
    foreach(s IN LISTS _grs_sanitizers)
        string(APPEND _grs_flags " -fsanitize=${s}")
    endforeach()
    if("undefined" IN_LIST _grs_sanitizers)
        # A report must fail the test, not scroll past.
        string(APPEND _grs_flags " -fno-sanitize-recover=all")
    endif()
    string(APPEND CMAKE_C_FLAGS " ${_grs_flags}")
    string(APPEND CMAKE_CXX_FLAGS " ${_grs_flags}")
    string(APPEND CMAKE_EXE_LINKER_FLAGS " ${_grs_flags}")
    string(APPEND CMAKE_SHARED_LINKER_FLAGS " ${_grs_flags}")
    string(APPEND CMAKE_MODULE_LINKER_FLAGS " ${_grs_flags}")
    grs_line_tables_only()
    message(STATUS "Sanitizers: ${GRS_SANITIZE}")
endif()
