#include "processing/pdftext.h"

#include <QPdfDocument>
#include <QPdfSelection>

namespace quorlin::processing {

std::optional<PdfContent> readPdf(const QString &path, const services::CancellationToken &stop)
{
    QPdfDocument document;
    if (document.load(path) != QPdfDocument::Error::None)
        return std::nullopt;
    PdfContent content;
    content.pageCount = document.pageCount();
    QString text;
    for (int page = 0; page < content.pageCount; ++page) {
        if (stop.isCancelled()) {
            content.stopped = true;
            return content;
        }
        // Qt Pdf gives an invalid selection for a page that cannot be loaded or has no
        // characters at all: such a page adds nothing, not even its separator.
        const QPdfSelection selection = document.getAllText(page);
        if (!selection.isValid())
            continue;
        if (!text.isEmpty())
            text += QLatin1String("\n\n");
        QString pageText = selection.text();
        // PDFium ends lines with "\r\n"; the rest of the system splits text on "\n".
        pageText.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        pageText.replace(u'\r', u'\n');
        text += pageText;
    }
    if (!text.isEmpty())
        content.text = text;
    return content;
}

} // namespace quorlin::processing
