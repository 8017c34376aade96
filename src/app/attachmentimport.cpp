#include "app/attachmentimport.h"

#include "capture/fileimporter.h"
#include "processing/processingqueue.h"

namespace quorlin::app {

AttachmentImport fileImporterAttachments(const storage::SourceRepository &repository)
{
    return [repository](const QUrl &file, const std::shared_ptr<processing::ProcessingQueue> &queue)
               -> Result<storage::Source, QString> {
        capture::WakeQueue wake;
        if (queue)
            wake = [queue] { (void)queue->kick(); };
        auto imported = capture::FileImporter::importFile(file.toLocalFile(), repository, wake);
        if (!imported.ok())
            return fail(imported.error().logText());
        return imported.value();
    };
}

} // namespace quorlin::app
