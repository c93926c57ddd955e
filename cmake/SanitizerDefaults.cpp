// The sanitizers' default options, linked into every executable of the sanitizer build. Options given in
// ASAN_OPTIONS or UBSAN_OPTIONS still override them. No leak is suppressed: the suite runs clean with
// every library we link, and a suppression would hide our own leaks behind theirs.

extern "C" {

// Leaks are looked for at exit; a fault stops the program.
const char* __asan_default_options() {
    return "detect_leaks=1:check_initialization_order=1:strict_init_order=1:detect_stack_use_after_return=1";
}

const char* __ubsan_default_options() {
    return "print_stacktrace=1:halt_on_error=1";
}
}
