// Built into every test program of a sanitizer build (QUORLIN_SANITIZE).

extern "C" {

// Leaks inside libraries we do not build are theirs to fix: Qt Pdf keeps objects of its text
// extraction alive past the document.
const char *__lsan_default_suppressions()
{
    return "leak:libQt6Pdf.so\n";
}

// GCC 12's runtime takes a dynamic TLS block (of the libraries a dlopen brings in, such as
// LibTorch's in the search tests) for glibc 2.19's layout whenever its address ends in that old
// header's size, and the leak check at exit then scans a made-up range and dies ("Tracer caught
// signal 11") after a passing test. Without its __tls_get_addr interceptor the leak check still
// reaches those blocks: they are heap blocks listed in each thread's dtv, itself on the heap and
// pointed to from the thread's static TLS, which is scanned.
const char *__asan_default_options()
{
    return "intercept_tls_get_addr=0";
}

}
