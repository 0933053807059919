// The banner over the document that lists notes a synced-folder provider found changed on two
// machines, with the copies kept beside them; "Got it" empties the list (the copies stay).
#pragma once

#include <memory>

#include "sync/folder_sync_model.hpp"
#include "sync/gtk/copies_banner.hpp"

namespace wren::app {

std::unique_ptr<CopiesBanner> makeProviderConflictsBanner(FolderSyncModel& model,
                                                          std::shared_ptr<wrenfold_core::WrenCoreProtocol> core);

}  // namespace wren::app
