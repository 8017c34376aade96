// libFuzzer entry point for the document readers: the bytes are opened as a zip package and
// converted as a Word document, a presentation and an OpenDocument text, and every member (and
// the input itself) is parsed as Office XML; the input is also read as RTF, as WordprocessingML
// and as an OpenDocument body. Any crash, sanitizer report or leak is a finding.

#include "processing/markuptext.h"
#include "processing/officexml.h"
#include "processing/presentationmarkdown.h"
#include "processing/rtftext.h"
#include "processing/wordmarkdown.h"
#include "processing/ziparchive.h"

#include <cstddef>
#include <cstdint>

using namespace quorlin::processing;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));

    // Smaller caps than the application's keep each run fast; the code paths are the same.
    const ZipArchive::Limits limits{.maxEntryBytes = 4 * 1024 * 1024,
                                    .maxDocumentBytes = 16 * 1024 * 1024};
    if (const std::optional<ZipArchive> archive = ZipArchive::open(bytes, limits)) {
        (void)wordMarkdown(*archive);
        (void)presentationMarkdown(*archive);
        (void)openDocumentText(*archive);
        for (auto it = archive->entries().cbegin(); it != archive->entries().cend(); ++it)
            (void)OfficeXML::parseMember(*archive, it.key());
    }
    (void)OfficeXML::parse(bytes);
    (void)rtfText(bytes);
    (void)wordMLText(bytes);
    (void)openDocumentContentText(bytes);
    return 0;
}
