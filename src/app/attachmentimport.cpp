#include "app/attachmentimport.h"

#include "capture/fileimporter.h"

namespace quorlin::app {

AttachmentImport fileImporterAttachments(const storage::SourceRepository &repository)
{
    return [repository](const QUrl &file, const std::shared_ptr<processing::ProcessingQueue> &queue)
               -> Result<storage::Source, QString> {
        // The queue is held for the whole import, which is the wake's only caller.
        auto imported = capture::FileImporter::importFile(file.toLocalFile(), repository,
                                                          capture::wakeQueueOf(queue.get()));
        if (!imported.ok())
            return fail(imported.error().logText());
        return imported.value();
    };
}

} // namespace quorlin::app
