/*
 * Builds the callable that imports one chat attachment: it turns the file's URL into a local path,
 * runs the importer on the calling thread and reduces a failure to its log text.
 */
#include "app/attachmentimport.h"

#include "capture/fileimporter.h"

namespace quorlin::app {

AttachmentImport fileImporterAttachments(const storage::SourceRepository &repository,
                                         UsageRecorder recordUsage)
{
    // Both are captured by copy, so the callable does not depend on the caller's repository
    // reference.
    return [repository, recordUsage](const QUrl &file,
                                     const std::shared_ptr<processing::ProcessingQueue> &queue)
               -> Result<storage::Source, QString> {
        // The queue is held for the whole import, which is the wake's only caller.
        auto imported = capture::FileImporter::importFile(file.toLocalFile(), repository,
                                                          capture::wakeQueueOf(queue.get()),
                                                          recordUsage);
        if (!imported.ok())
            return fail(imported.error().logText());
        return imported.value();
    };
}

} // namespace quorlin::app
