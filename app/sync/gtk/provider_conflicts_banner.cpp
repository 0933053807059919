/*
 * Adapts the folder sync model to the general copies banner: each conflict becomes one entry, its
 * keptAs list, and dismissing goes back to the model. The callbacks hold the model by reference,
 * so it must outlive the banner.
 */
#include "sync/gtk/provider_conflicts_banner.hpp"

namespace wren::app {

std::unique_ptr<CopiesBanner> makeProviderConflictsBanner(FolderSyncModel& model,
                                                          std::shared_ptr<wrenfold_core::WrenCoreProtocol> core) {
  CopiesBannerSource source{model.changed,
                            [&model] {
                              std::vector<std::vector<std::string>> entries;
                              for (const auto& conflict : model.providerConflicts()) entries.push_back(conflict.keptAs);
                              return entries;
                            },
                            [&model] { model.dismissProviderConflicts(); }};
  return std::make_unique<CopiesBanner>("rt.folderSync.conflicts", std::move(source), std::move(core));
}

}  // namespace wren::app
