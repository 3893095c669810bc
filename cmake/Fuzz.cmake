# The fuzzing configuration (-DGRS_FUZZ=ON, clang only): every library of this tree, the
# framework's module code included, is built with libFuzzer's coverage and with
# AddressSanitizer and UndefinedBehaviorSanitizer, so the fuzz targets in tests/fuzz link
# the same layer libraries the plug-in does and a fault anywhere below a reader is found.
if(NOT GRS_FUZZ)
    return()
endif()
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "GRS_FUZZ needs clang: configure with -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++")
endif()
if(GRS_SANITIZE)
    message(FATAL_ERROR "GRS_FUZZ brings its own sanitizers: leave GRS_SANITIZE empty")
endif()
# Every report stops the run (UBSAN_OPTIONS=halt_on_error=1 for the one kind left
# recoverable, so that tests/fuzz/ubsan.supp can name a framework overflow left as it is).
set(_grs_fuzz_flags "-fno-omit-frame-pointer -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fsanitize-recover=signed-integer-overflow")
string(APPEND CMAKE_C_FLAGS " ${_grs_fuzz_flags}")
string(APPEND CMAKE_CXX_FLAGS " ${_grs_fuzz_flags}")
string(APPEND CMAKE_EXE_LINKER_FLAGS " -fsanitize=address,undefined")
grs_line_tables_only()
# The warning flags are GCC's; clang knows some of them not.
list(APPEND GRS_WARNING_FLAGS -Wno-unknown-warning-option)
message(STATUS "Fuzzing build: libFuzzer with address,undefined")
