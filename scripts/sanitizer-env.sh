# Sourced by the scripts that run sanitizer builds: one set of runtime options.
#
# intercept_tls_get_addr=0: the __tls_get_addr interceptor of GCC 12's (and
# LLVM <= 16's) sanitizer runtime takes a dynamic TLS block that malloc placed
# 16 bytes into a page for a pre-2.25 glibc header and reads the words before
# it as the block's bounds; LeakSanitizer's tracer then crashes at exit
# ("Tracer caught signal 11"), with no leak found. Where blocks land depends on
# the environment's size and the checkout's path, so it looks like a flake.
# Without the interceptor, dynamic TLS is still scanned as heap reachable from
# each thread's DTV.
export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
# Leaks that GTK and its libraries keep for the process; ours get none.
export LSAN_OPTIONS=suppressions=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/tests/support/lsan-gtk.supp:print_suppressions=0
