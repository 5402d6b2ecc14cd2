#pragma once
// A promise of the code under test, checked by a fuzz target: a broken one is a finding like a
// crash. The message goes where the sanitizers report (standard error may be closed to quiet
// the code under test), then the target traps.
#include <sanitizer/common_interface_defs.h>

#define KELMOR_FUZZ_STRING(x) #x
#define KELMOR_FUZZ_LINE(x) KELMOR_FUZZ_STRING(x)
#define KELMOR_FUZZ_CHECK(condition)                                                                 \
    do {                                                                                             \
        if (!(condition)) {                                                                          \
            __sanitizer_report_error_summary("fuzz check failed: " #condition " (" __FILE__ ":"      \
                                             KELMOR_FUZZ_LINE(__LINE__) ")");                        \
            __builtin_trap();                                                                        \
        }                                                                                            \
    } while (0)
