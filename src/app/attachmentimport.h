#pragma once

#include "app/appstate.h"
#include "storage/sourcerepository.h"

namespace quorlin::app {

// The program's import of chat attachments: FileImporter::importFile into repository (no
// folder), waking the processing queue when there is one and counting with recordUsage. A
// failure gives the importer's log text. Any thread but the GUI thread.
AttachmentImport fileImporterAttachments(const storage::SourceRepository &repository,
                                         UsageRecorder recordUsage);

} // namespace quorlin::app
