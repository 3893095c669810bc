// What the host test program adds to the entry point all test programs share
// (tests/support/TestMain.cpp, built into this program with the host's framework build).

#if defined(__SANITIZE_ADDRESS__)
// LeakSanitizer's check at exit crashes in its own walk of the threads' dynamic TLS in this
// program (the module loaded, a child process started and ended): it skips that walk, which
// can only make it report more, never less. Options in LSAN_OPTIONS still take precedence.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_options()
{
    return "intercept_tls_get_addr=0";
}
#endif
