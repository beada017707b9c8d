// Under AddressSanitizer: the web engine allocates through GLib, and both are
// built without frame pointers, so only the slow unwinder traces such an
// allocation back to the engine that the leak suppressions name. It slows every
// allocation several times over, so only this program, whose web views need
// it, asks for it; the folder chooser's toolkit leaks are found without it.
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }
