// Built into every test program of a sanitizer build (QUORLIN_SANITIZE).

extern "C" {

// Leaks inside libraries we do not build are theirs to fix: Qt Pdf keeps objects of its text
// extraction alive past the document.
const char *__lsan_default_suppressions()
{
    return "leak:libQt6Pdf.so\n";
}

}
