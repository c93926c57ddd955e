// The sanitizers' default options, linked into every executable of the sanitizer build. Options given in
// ASAN_OPTIONS, UBSAN_OPTIONS or LSAN_OPTIONS still override them.

extern "C" {

// Leaks are looked for at exit; a fault stops the program.
const char* __asan_default_options() {
    return "detect_leaks=1:check_initialization_order=1:strict_init_order=1:detect_stack_use_after_return=1";
}

const char* __ubsan_default_options() {
    return "print_stacktrace=1:halt_on_error=1";
}

// Leaks that are not ours and that we cannot free: memory that libraries we link keep until exit by
// design, allocated from their own code (no frame of ours decides whether it is freed). Nothing of
// Vantrel's own is listed here: a leak whose stack runs through our code is reported.
const char* __lsan_default_suppressions() {
    return "";
}
}
