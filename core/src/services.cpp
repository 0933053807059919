/*
 * Provides the working services behind the small interfaces, and the fallbacks for a history that
 * implements only part of its own. The four adapter classes hold no state and pass each call to
 * the matching module: rendering, publishing and feedback run on the caller's thread, an AI
 * request on a detached one. built_in joins them with the git history into one Services. A
 * HistoryService must itself supply commit_file and the two key-id lookups; whatever else it
 * leaves out lands in the defaults here, all but three of which throw, so a gap shows as a failure
 * rather than an empty answer.
 */
#include "services.hpp"

#include <system_error>
#include <thread>

#include "ai/openai_client.hpp"
#include "error.hpp"
#include "git_service/history_service.hpp"
#include "log.hpp"
#include "publishing/mod.hpp"
#include "svg_block.hpp"

namespace wren::services {
namespace {

// Adapts the free rendering functions to the interface. With no state of its own, one instance can
// serve every caller that shares the pointer.
class PipelineRenderer : public MarkdownRenderer {
 public:
  std::string markdown_to_html(std::string_view markdown, markdown_pipeline::RenderTarget target,
                               const citations::Bibliography* bibliography,
                               std::optional<citations::CslStyle> style) override {
    return markdown_pipeline::markdown_to_html(markdown, target, bibliography, style);
  }
  std::string render_svg_document(std::string_view svg) override {
    return svg_block::render_svg_document(svg);
  }
};

// Each request on a new thread of its own that runs the stream to its end; nothing escapes it.
class ThreadSpawner : public AiRequestSpawner {
 public:
  // Assistant chats and change summaries take the same path from here on; they differ only in the
  // messages the caller built. The interface keeps two methods so that another implementation can
  // tell them apart.
  void spawn_assistant_stream_thread(std::string endpoint, std::string model,
                                     std::vector<chat_history::ChatMessage> messages,
                                     std::optional<std::string> api_key,
                                     std::shared_ptr<ai::AiStreamCallback> callback,
                                     ai::StreamCancellation cancellation) override {
    spawn(std::move(endpoint), std::move(model), std::move(messages), std::move(api_key),
          std::move(callback), std::move(cancellation));
  }
  void spawn_summarize_changes_thread(std::string endpoint, std::string model,
                                      std::vector<chat_history::ChatMessage> messages,
                                      std::optional<std::string> api_key,
                                      std::shared_ptr<ai::AiStreamCallback> callback,
                                      ai::StreamCancellation cancellation) override {
    spawn(std::move(endpoint), std::move(model), std::move(messages), std::move(api_key),
          std::move(callback), std::move(cancellation));
  }

 private:
  // Everything is taken by value and moved on, because the thread outlives this call and must own
  // what it uses. The callback is a shared pointer for the same reason: it stays alive until the
  // stream is done with it.
  static void spawn(std::string endpoint, std::string model,
                    std::vector<chat_history::ChatMessage> messages,
                    std::optional<std::string> api_key,
                    std::shared_ptr<ai::AiStreamCallback> callback,
                    ai::StreamCancellation cancellation) {
    try {
      // The thread is detached because nobody joins it; destroying a std::thread that is still
      // joinable would terminate the program. From here on, the cancellation is the caller's only
      // hold on the request.
      std::thread(run, std::move(endpoint), std::move(model), std::move(messages),
                  std::move(api_key), std::move(callback), std::move(cancellation))
          .detach();
    } catch (const std::system_error& error) {
      // Callers see the core's own failure type instead of std::system_error. The callback has not
      // been called at this point, so the exception is the only report.
      throw UnexpectedFailure(std::string("failed to spawn thread: ") + error.what());
    }
  }

  // Body of the detached thread. An exception leaving it would call std::terminate and take the
  // whole program down, so both handlers end in a log entry.
  static void run(std::string endpoint, std::string model,
                  std::vector<chat_history::ChatMessage> messages,
                  std::optional<std::string> api_key,
                  std::shared_ptr<ai::AiStreamCallback> callback,
                  ai::StreamCancellation cancellation) {
    try {
      ai::openai_client::stream_chat_completion(std::move(messages), std::move(endpoint),
                                                std::move(model), std::move(api_key),
                                                std::move(callback), std::move(cancellation));
    } catch (const std::exception& error) {
      // A failing callback ends the request; nobody is left to tell.
      log::logger("ai::openai_client")->error("AI request ended by a failure: {}", error.what());
    } catch (...) {
      log::logger("ai::openai_client")->error("AI request ended by a failure");
    }
  }
};

// Passes a note on to the publishing module. The citations come first in the interface but last in
// publishing::publish, so keep the two orders apart when changing either.
class SitePublisher : public PublishingService {
 public:
  publishing::PublishResult publish_document(const CitationContext& citations,
                                             const publishing::PublishingProfile& profile,
                                             const std::string& title, const std::string& markdown,
                                             const std::string& api_key) override {
    return publishing::publish(profile, title, markdown, api_key, citations);
  }
};

// Serves both kinds of report with one class; the endpoint comes from the caller on each call, so
// none is stored here.
class ServiceSender : public FeedbackService {
 public:
  feedback::FeedbackSubmitResult submit_feedback(const std::string& endpoint,
                                                 const feedback::FeedbackDraft& draft) override {
    return feedback::send_feedback(endpoint, draft);
  }
  error_report::ReportSubmitResult submit_error_report(const std::string& endpoint,
                                                       const error_report::ErrorReport& report) override {
    return error_report::send_report(endpoint, report);
  }
};

}  // namespace

// Drops the bytes and lets commit_file read the path again. A history that overrides only
// commit_file may therefore record text other than what was just saved, if the file changes in
// between; one that must be exact overrides this too.
std::string HistoryService::commit_saved(const std::string& path, std::string_view,
                                         const std::string& message, const crypto::MasterKey* key,
                                         const std::string& workspace_root) {
  return commit_file(path, message, key, workspace_root);
}

// Throws instead of returning a default status, which a caller could take for the workspace's real
// state.
git_service::WorkspaceCryptoStatus HistoryService::encryption_status(const std::string&) {
  throw UnexpectedFailure("history service: encryption status not available");
}

git_service::EncryptionPreflight HistoryService::encryption_preflight(const std::string&) {
  throw UnexpectedFailure("history service: encryption preflight not available");
}

// No key is made here, so a caller never holds one that nothing was or will be sealed under.
crypto::MasterKey HistoryService::enable_encryption(const std::string&) {
  throw UnexpectedFailure("history service: encryption not available");
}

// The method has no result, so returning normally would look as if the key had been accepted.
void HistoryService::check_encryption_key(const std::string&, const crypto::MasterKey&) {
  throw UnexpectedFailure("history service: encryption not available");
}

// Throws before any progress is reported; `report` is never called.
void HistoryService::confirm_encryption(const std::string&, const crypto::MasterKey&,
                                        const std::function<void(const git_service::SealingProgress&)>&) {
  throw UnexpectedFailure("history service: encryption not available");
}

void HistoryService::disable_encryption(const std::string&, const crypto::MasterKey&) {
  throw UnexpectedFailure("history service: encryption not available");
}

// Reaches the caller of DocumentSession::get_git_history, which does not catch it. That method
// gives an empty result only for a document without a path.
git_service::GitHistoryResult HistoryService::get_file_log(const std::string&) {
  throw UnexpectedFailure("history service: file log not available");
}

std::string HistoryService::get_file_content_at_commit(const std::string&, const std::string&,
                                                       const crypto::MasterKey*) {
  throw UnexpectedFailure("history service: content at a commit not available");
}

// Throws with the file untouched. DocumentSession::revert_current_file_to_commit calls this before
// it reloads, so its document and baseline stay as they were.
void HistoryService::revert_file_to_commit(const std::string&, const std::string&,
                                           const crypto::MasterKey*) {
  throw UnexpectedFailure("history service: revert not available");
}

// Throwing keeps a history without sync apart from an empty optional, which is an ordinary answer
// of this method.
std::optional<git_service::SyncRemote> HistoryService::get_sync_remote(const std::string&) {
  throw UnexpectedFailure("history service: sync remote not available");
}

void HistoryService::set_sync_remote(const std::string&, const std::string&, const std::string&) {
  throw UnexpectedFailure("history service: sync remote not available");
}

void HistoryService::clear_sync_remote(const std::string&) {
  throw UnexpectedFailure("history service: sync remote not available");
}

git_service::SyncStatus HistoryService::sync_fetch(const std::string&, const std::string&) {
  throw UnexpectedFailure("history service: sync not available");
}

// Fails like the fetch does, so a caller cannot take a default status for a recorded one.
git_service::SyncStatus HistoryService::recorded_sync_status(const std::string&) {
  throw UnexpectedFailure("history service: sync not available");
}

git_service::PullResult HistoryService::sync_pull(const std::string&, const std::string&, const crypto::MasterKey*) {
  throw UnexpectedFailure("history service: sync not available");
}

git_service::SyncStatus HistoryService::sync_push(const std::string&, const std::string&, const crypto::MasterKey*) {
  throw UnexpectedFailure("history service: sync not available");
}

git_service::WorkspaceHistory HistoryService::get_workspace_history(const std::string&) {
  throw UnexpectedFailure("history service: workspace history not available");
}

git_service::HistorySearchResults HistoryService::search_history(const std::string&, const std::string&, uint32_t) {
  throw UnexpectedFailure("history service: history search not available");
}

// Preview and restore both refuse, so neither can suggest that the other would work.
git_service::RestorePreview HistoryService::preview_workspace_restore(const std::string&, const std::string&,
                                                                      const crypto::MasterKey*) {
  throw UnexpectedFailure("history service: restore preview not available");
}

git_service::RestoreSummary HistoryService::restore_workspace_to_commit(const std::string&, const std::string&,
                                                                        const crypto::MasterKey*) {
  throw UnexpectedFailure("history service: workspace restore not available");
}

// Unlike its neighbours this throws a WrenError. DocumentSession::summarize_changes catches that
// type and passes the text to the callback's on_error, so the user reads this message in place of
// a summary.
git_service::DiffSummaryInput HistoryService::diff_summary_input(const std::string&, const std::string&,
                                                                 const std::optional<std::string>&) {
  throw WrenError::generic("Change summaries are not available: this history cannot compare commits");
}

// An empty list would say that there is nothing to repair, which this history cannot know.
std::vector<git_service::OrphanedShadowDir> HistoryService::list_orphaned_shadow_dirs() {
  throw UnexpectedFailure("history service: orphaned histories not available");
}

void HistoryService::relink_shadow_dir(const std::string&, const std::string&) {
  throw UnexpectedFailure("history service: relink not available");
}

// A history without versions names no device.
void HistoryService::set_this_device(const history_pack::DeviceIdentity&) {}

// A history that cannot be sealed has no seal to join.
void HistoryService::join_workspace_seal(const std::string&, const crypto::MasterKey*) {}

// Throws because an empty optional is also a possible answer of a history that does export.
std::optional<history_pack::HistoryExport> HistoryService::export_history(const std::string&,
                                                                          const history_pack::DeviceIdentity&,
                                                                          const std::optional<std::string>&) {
  throw UnexpectedFailure("history service: history export not available");
}

history_pack::ImportSummary HistoryService::import_history(const std::string&, const std::string&,
                                                           const std::string&, const crypto::MasterKey*) {
  throw UnexpectedFailure("history service: history import not available");
}

// A returned 0 would pass for a real count, so the missing registry is reported as a failure.
uint32_t HistoryService::forget_device(const std::string&, const std::string&) {
  throw UnexpectedFailure("history service: device registry not available");
}

std::optional<int64_t> HistoryService::newest_unexported_commit_at(const std::string&,
                                                                   const std::optional<std::string>&) {
  throw UnexpectedFailure("history service: history export not available");
}

// Fills all five members, so none stays empty in the result. Only the history uses the data
// directory. The members are shared pointers, so copies of the returned Services use the same
// instances.
Services built_in(const std::string& app_data_dir) {
  Services services;
  services.renderer = std::make_shared<PipelineRenderer>();
  services.history = git_service::make_history_service(app_data_dir);
  services.ai = std::make_shared<ThreadSpawner>();
  services.publishing = std::make_shared<SitePublisher>();
  services.feedback = std::make_shared<ServiceSender>();
  return services;
}

}  // namespace wren::services
