// Linked into every executable of the sanitizer build, so that a test run by
// hand, tovu itself and the compile helper it starts all report the same way
// and know the suppressions without any environment. ASAN_OPTIONS,
// LSAN_OPTIONS and UBSAN_OPTIONS still apply on top of these.
//
// The compile helper is started with an empty environment and its death is a
// failing compile to whoever started it, so its reports would go unseen on a
// shared standard error: it writes them to files in the build tree instead
// (TOVU_SANITIZER_REPORTS), which the test command checks after the tests.

// Its sanitizer ends it on a fault with an exit status of its own, which
// the program tells apart from the helper's other endings as a crash of the
// compiler (kWorkerSanitizerFaultExit, 4).
#ifdef TOVU_SANITIZER_REPORTS
#define TOVU_REPORT_FILES ":log_path=" TOVU_SANITIZER_REPORTS "/report:log_exe_name=1:exitcode=4"
#else
#define TOVU_REPORT_FILES ""
#endif

extern "C" {

const char* __asan_default_options() {
    // Static initialisers run before main here as on Windows; their order
    // between files must not matter.
    // intercept_tls_get_addr=0: the runtime's record of the dynamic TLS of
    // libraries loaded later (Mesa's driver and LLVM) takes a wrong block
    // now and then under this glibc, and the leak check at exit then dies
    // reading it ("Tracer caught signal 11"), in about one run of the tiers
    // in three here. Our own thread-locals are in static TLS, which is still
    // scanned; no leak has been seen that only that dynamic TLS held.
    return "detect_leaks=1:check_initialization_order=1:strict_init_order=1:intercept_tls_get_addr=0" TOVU_REPORT_FILES;
}

const char* __lsan_default_options() { return "suppressions=" TOVU_SANITIZER_DIR "/lsan.supp:print_suppressions=0"; }

const char* __ubsan_default_options() { return "print_stacktrace=1:halt_on_error=1" TOVU_REPORT_FILES; }

}  // extern "C"
