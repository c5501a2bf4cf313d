// Read by the leak checker of sanitizer builds: what the system libraries behind a window and
// its fonts keep until the process ends (the GL driver, D-Bus, fontconfig's cache) is theirs,
// not ours. Linked into every front-end test that loads them.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\nleak:libfontconfig.so\nleak:libGLX_mesa.so\nleak:swrast_dri.so\nleak:libLLVM\n";
}
