/*
 * Runs one window's document: opens, saves, reloads and reverts it, notices when another program
 * changed its file, and starts AI streams. File operations run inside with_document. The baseline
 * remembers the path and bytes last seen on disk; a save compares the file with it, writes, renews
 * it and only then commits to the history, so a failed write leaves the old baseline in force.
 * Where both locks are needed, the document's is taken before the baseline's. The registry, keyed
 * by path, keeps a file from being open in two sessions. Streams share a cancel flag and a
 * generation counter.
 */
#include "session.hpp"

#include <sys/stat.h>

#include <cerrno>

#include "ai/model_listing.hpp"
#include "assistant_prompts.hpp"
#include "file_io.hpp"
#include "lib.hpp"
#include "log.hpp"
#include "path_util.hpp"
#include "preferences/ai_presets.hpp"
#include "preferences/store.hpp"
#include "unicode.hpp"

namespace wren::session {
namespace {

constexpr const char* auto_save_message = "Auto-save";
constexpr const char* changed_outside_message = "Changed outside Wrenfold";
constexpr const char* kept_local_message = "Changed outside Wrenfold (kept local edits)";
// Used only in the log line; the commit's own message carries the short hash, as in "Restored
// version 0123456".
constexpr const char* restored_message = "Restored version";

std::shared_ptr<spdlog::logger> session_log() { return log::logger("session"); }

// The first 7 characters of a hash; the whole hash when shorter or when the cut would split a
// character.
std::string short_hash(const std::string& hash) {
  // This check also guarantees that hash[7], read next, is a real character of the string.
  if (hash.size() <= 7) return hash;
  // Bytes of the form 10xxxxxx continue a UTF-8 character. In "0123456789" byte 7 is '7' (0x37),
  // and 0x37 & 0xC0 is 0, so the cut gives "0123456". With "é" in bytes 6 and 7, byte 7 is 0xA9,
  // which masks to 0x80, and the whole text is returned.
  if ((static_cast<unsigned char>(hash[7]) & 0xC0) == 0x80) return hash;
  return hash.substr(0, 7);
}

using crypto::key_pointer;

std::string io_message(const WrenError& error) {
  return error.is<IoError>() ? error.as<IoError>().message : error.display();
}

}  // namespace

// The flag and the counter are shared pointers because each stream's cancellation holds them too,
// and a detached request thread can outlive the session.
DocumentSession::DocumentSession(std::shared_ptr<AppState> app, uint64_t id,
                                 std::optional<std::string> root)
    : workspace_root(std::move(root)),
      cancel_flag(std::make_shared<std::atomic<bool>>(false)),
      generation(std::make_shared<std::atomic<uint64_t>>(0)),
      app_(std::move(app)),
      id_(id) {}

DocumentSession::~DocumentSession() {
  // A closed window's stream has nobody left to show it to.
  cancel_flag->exchange(true);
  // Without this the registry would go on naming a session that no longer exists as the holder of
  // its file.
  document_registry::release_session(app_->registry, id_);
}

// Starts a new turn for this session's streams and returns the token the next one runs under.
ai::StreamCancellation DocumentSession::supersede() {
  cancel_flag->store(false);
  // fetch_add returns the value before the increment, hence the + 1. With the counter at 4 the new
  // stream gets 5 and the counter becomes 5, so a stream still holding 4 no longer matches it. The
  // flag is common to all of the session's streams; only the number tells them apart.
  uint64_t mine = generation->fetch_add(1) + 1;
  return ai::StreamCancellation{cancel_flag, generation, mine};
}

namespace {

services::AiRequestSpawner& spawner(AppState& app) {
  if (!app.services.ai) throw UnexpectedFailure("assistant requests: not available");
  return *app.services.ai;
}

}  // namespace

// Checks the key, builds the system prompt from the document in memory, unsaved edits included,
// and hands the request to a thread. A missing key is reported through the callback, not thrown.
void DocumentSession::ask_assistant_stream(std::vector<chat_history::ChatMessage> messages,
                                           bool is_planning_mode,
                                           std::optional<std::string> api_key,
                                           std::shared_ptr<ai::AiStreamCallback> callback) {
  auto config = preferences::load_preferences(app_->preferences.path).ai_config;
  // A key of nothing but whitespace trims to empty and counts as missing, so a provider that needs
  // one is not contacted.
  bool key_present = api_key && !unicode::trim(*api_key).empty();
  if (preferences::provider_requires_api_key(config.provider, config.endpoint) && !key_present) {
    callback->on_error(ai::AiStreamError::missing_key());
    return;
  }
  session_log()->info("Starting AI stream (planning_mode={})", is_planning_mode);
  // Comes after the key check, so a request refused for lack of a key leaves a stream already
  // running undisturbed.
  ai::StreamCancellation cancellation = supersede();
  std::string content;
  DocumentKind kind;
  {
    // Copies what the prompt needs in a short scope of its own, so the lock is free again before
    // the prompt is built and the thread started.
    auto held = document.lock();
    content = held->content;
    kind = held->kind;
  }
  std::string prompt =
      assistant_prompts::system_prompt(content, is_planning_mode, kind == DocumentKind::Svg);
  // The spawner expects the system message first, so it goes in front of the conversation the
  // caller passed.
  messages.insert(messages.begin(), {chat_history::Role::System, std::move(prompt)});
  spawner(*app_).spawn_assistant_stream_thread(ai::model_listing::chat_completions_url(config.endpoint),
                                               config.model, std::move(messages),
                                               std::move(api_key), std::move(callback),
                                               std::move(cancellation));
}

void DocumentSession::summarize_changes(const std::string& root, const std::string& from_commit,
                                        const std::optional<std::string>& to_commit,
                                        std::optional<std::string> api_key,
                                        std::shared_ptr<ai::AiStreamCallback> callback) {
  git_service::DiffSummaryInput input;
  try {
    // The diff comes first because the cases that need no model, a failure or an empty diff, can
    // then be answered without looking at settings or key.
    input = app_->history().diff_summary_input(root, from_commit, to_commit);
  } catch (const WrenError& error) {
    callback->on_error({ai::AiErrorKind::Other, error.display()});
    return;
  }
  // Equal points get a fixed answer, delivered as one token and a completion, so the caller
  // handles it like a streamed reply. No stream is superseded.
  if (input.files_changed == 0) {
    callback->on_token(std::string(assistant_prompts::no_changes));
    callback->on_complete();
    return;
  }
  auto config = preferences::load_preferences(app_->preferences.path).ai_config;
  bool key_present = api_key && !api_key->empty();
  // A local endpoint works without a key; for any other, a missing or empty one ends the call
  // before a token is sent.
  if (!preferences::endpoint_is_local(config.endpoint) && !key_present) {
    callback->on_error(ai::AiStreamError::missing_key());
    return;
  }
  std::string_view note;
  // The reader and the model are both told that the diff was cut: the reader by a notice sent
  // before the thread starts, so it precedes the model's text, the model by a sentence in the
  // prompt. Otherwise `note` stays empty.
  if (input.truncated) {
    callback->on_token(std::string(assistant_prompts::truncation_notice));
    note = assistant_prompts::truncation_sentence;
  }
  std::string prompt = assistant_prompts::change_summary_prompt(
      note, {input.files_changed, input.insertions, input.deletions}, input.unified_diff);
  std::vector<chat_history::ChatMessage> messages = {{chat_history::Role::User, std::move(prompt)}};
  ai::StreamCancellation cancellation = supersede();
  spawner(*app_).spawn_summarize_changes_thread(ai::model_listing::chat_completions_url(config.endpoint),
                                                config.model, std::move(messages),
                                                std::move(api_key), std::move(callback),
                                                std::move(cancellation));
}

// Builds the new baseline before taking the lock, which then covers only the move.
void DocumentSession::record_disk_baseline(const std::string& path, std::string_view bytes) {
  DiskBaseline fresh(path, bytes);
  *baseline.lock() = std::move(fresh);
}

// Compares the file with the baseline before a save. An empty result means there was nothing to
// compare with: no baseline, or one for another file. Otherwise it returns the view just read,
// whose identity write_guarded needs.
std::optional<file_io::FileView> DocumentSession::check_unchanged_on_disk(const std::string& path) {
  // No file is read while the baseline lock is held.
  std::optional<DiskBaseline> seen = *baseline.lock();
  // Another spelling of the baseline's path names the same file.
  if (!seen || document_registry::path_key(seen->path) != document_registry::path_key(path)) {
    return std::nullopt;
  }
  file_io::FileView view = file_io::read_view(path);
  // A file that has vanished has no identity and passes; only one that exists with other bytes is
  // refused.
  if (view.identity && !seen->matches(view.bytes)) throw WrenError::file_changed_on_disk(path);
  return view;
}

// Writes plainly when there is no view to hold on to. Otherwise save_file_over receives the
// identity seen at the check, and its refusal becomes the same error as a mismatch found earlier.
void DocumentSession::write_guarded(DocumentState& doc, const std::string& path,
                                    const std::optional<file_io::FileView>& seen) {
  if (!seen) {
    doc.save_file(path);
    return;
  }
  if (!doc.save_file_over(path, seen->identity)) throw WrenError::file_changed_on_disk(path);
}

// Puts the present contents of a file that save_as is about to replace into the history. The
// returned view then guards the write, so what gets replaced is what was recorded. For an
// untracked path or a missing file it returns nothing, and the write is a plain one.
std::optional<file_io::FileView> DocumentSession::record_before_replacing(const std::string& path) {
  if (!git_service::is_tracked_document_path(path)) return std::nullopt;
  file_io::FileView view = file_io::read_view(path);
  if (!view.identity) return std::nullopt;
  // Unchanged since its last version, this adds nothing to the history.
  commit_recording(path, changed_outside_message, changed_outside_message, view.bytes);
  return view;
}

std::string DocumentSession::workspace_root_text() {
  std::optional<std::string> root = *workspace_root.lock();
  return root.value_or(std::string());
}

// The file's own key takes precedence over the workspace's.
std::optional<crypto::MasterKey> DocumentSession::commit_key(const std::string& path, const std::string& root) {
  auto key = key_for_file(*app_, path);
  // A folder not yet sealed names no key of its own; its workspace's key seals it.
  if (!key && !root.empty()) key = key_for_folder(*app_, root);
  return key;
}

// Commits without letting a WrenError out: finding the key and committing both sit inside the try,
// so a failure costs the history entry but not the save that came before it. `logged_message` is
// separate so the log can use a fixed text.
void DocumentSession::commit_recording(const std::string& path, const std::string& message,
                                       std::string_view logged_message,
                                       std::optional<std::string_view> bytes) {
  try {
    const std::string root = workspace_root_text();
    auto key = commit_key(path, root);
    if (bytes) {
      app_->history().commit_saved(path, *bytes, message, key_pointer(key), root);
    } else {
      app_->history().commit_file(path, message, key_pointer(key), root);
    }
  } catch (const WrenError& error) {
    session_log()->warn("History commit \"{}\" failed for {}: {}", logged_message, path,
                        error.display());
  }
}

void DocumentSession::open_file(const std::string& path) {
  session_log()->info("Opening file: {}", path);
  std::string key = document_registry::path_key(path);
  // Loading comes before the claim and any change, so a file that cannot be read leaves the
  // current document, its baseline and its claim as they were.
  DocumentState loaded = DocumentState::load_file(path);
  with_document([&](DocumentState& doc) {
    auto claim = document_registry::claim(app_->registry, key, id_);
    if (claim.held_by) throw WrenError::already_open(*claim.held_by);
    // Only after the new path is secured are the session's other paths given up; if another
    // session holds the file, the throw above leaves everything in place.
    document_registry::release_others(app_->registry, key, id_);
    // Loaded text is valid UTF-8, so it is also the bytes just read.
    record_disk_baseline(path, loaded.content);
    // Must follow the baseline, since the move takes the text out of `loaded`.
    doc = std::move(loaded);
    recent_files::add_recent_file(app_->recent_files, path);
  });
}

// Document, baseline and claim go together: a baseline left behind would still describe the old
// file, and a claim left behind would keep other windows from opening it.
void DocumentSession::new_file() {
  with_document([&](DocumentState& doc) {
    doc = DocumentState{};
    baseline.lock()->reset();
    document_registry::release_session(app_->registry, id_);
  });
}

void DocumentSession::save_file() {
  with_document([&](DocumentState& doc) {
    if (!doc.file_path) throw WrenError::generic("No file path set. Use save_as.");
    const std::string path = *doc.file_path;
    session_log()->info("Saving file: {}", path);
    // Throws before anything is written if another program changed the file, leaving document and
    // baseline untouched.
    auto seen = check_unchanged_on_disk(path);
    write_guarded(doc, path, seen);
    record_disk_baseline(path, doc.content);
    recent_files::add_recent_file(app_->recent_files, path);
    // Comes last, because a version should exist only for text that really reached the disk.
    commit_recording(path, auto_save_message, auto_save_message, doc.content);
  });
}

void DocumentSession::save_as(const std::string& path) {
  session_log()->info("Save as: {}", path);
  std::string key = document_registry::path_key(path);
  with_document([&](DocumentState& doc) {
    // Refuses only when saving as the file that is open, after another program changed it.
    auto seen = check_unchanged_on_disk(path);
    // Claimed before writing, so a file open in another session is refused and not overwritten.
    auto claim = document_registry::claim(app_->registry, key, id_);
    if (claim.held_by) throw WrenError::already_open(*claim.held_by);
    try {
      // An empty `seen` means the target is not the file the baseline describes, so whatever
      // stands there is recorded before it is replaced.
      if (!seen) seen = record_before_replacing(path);
      write_guarded(doc, path, seen);
    } catch (const WrenError&) {
      // Undoes only a claim made by this call. When saving over the file already open here, the
      // claim is older and must survive the failure.
      if (claim.newly_claimed) document_registry::release_if_held(app_->registry, key, id_);
      throw;
    }
    // The old path is released only once the write has succeeded; until then the document still
    // belongs to it.
    document_registry::release_others(app_->registry, key, id_);
    record_disk_baseline(path, doc.content);
    recent_files::add_recent_file(app_->recent_files, path);
    commit_recording(path, auto_save_message, auto_save_message, doc.content);
  });
}

// Marks the document dirty even when the new text equals the old; no comparison is made.
void DocumentSession::set_content(std::string content) {
  with_document([&](DocumentState& doc) {
    doc.content = std::move(content);
    doc.is_dirty = true;
  });
}

DocumentState DocumentSession::get_document_state() {
  return with_document([](DocumentState& doc) { return doc; });
}

DocumentKind DocumentSession::get_document_kind() {
  return with_document([](DocumentState& doc) { return doc.kind; });
}

// Classifies the file on disk without changing document or baseline, so repeated calls give the
// same answer until one of them changes.
DiskChange DocumentSession::check_disk_change() {
  // Files a restore writes are not outside changes.
  if (app_->restore_in_progress()) return external_change::Unchanged{};
  std::optional<std::string> path;
  bool dirty = false;
  std::optional<DiskBaseline> seen;
  // Path, dirty flag and baseline are copied under one document lock, so they belong to the same
  // moment.
  with_document([&](DocumentState& doc) {
    path = doc.file_path;
    dirty = doc.is_dirty;
    if (path) seen = *baseline.lock();
  });
  if (!path) return external_change::Untitled{};

  // Everything below reads the disk with no lock held.
  struct stat info {};
  if (::stat(path->c_str(), &info) != 0) {
    if (errno == ENOENT) return external_change::Deleted{};
    return external_change::Unreadable{os_error_text(errno)};
  }
  // Checked from the file's size before reading, so a huge file is never loaded. A size exactly at
  // the limit is still read.
  if (static_cast<uint64_t>(info.st_size) > document::MAX_READ_BYTES) {
    return external_change::Unreadable{"The file is larger than 50 MB."};
  }
  std::optional<std::string> bytes;
  try {
    bytes = file_io::read_file_if_exists(*path);
  } catch (const WrenError& error) {
    return external_change::Unreadable{io_message(error)};
  }
  // The file can disappear between the stat and the read; that counts as deleted too.
  if (!bytes) return external_change::Deleted{};
  // With no baseline for this path nothing can be called unchanged, so any readable UTF-8 text is
  // reported as modified.
  if (seen && seen->path == *path && seen->matches(*bytes)) return external_change::Unchanged{};
  if (!path_util::is_valid_utf8(*bytes)) {
    return external_change::Unreadable{"The file is not valid UTF-8 text."};
  }
  // Carries the dirty flag along so the caller can tell whether reloading would discard unsaved
  // edits.
  return external_change::Modified{std::move(*bytes), dirty};
}

// Takes over only the text from disk and clears the dirty flag; the document keeps its path and
// kind. A failed load throws before anything changes.
DocumentState DocumentSession::reload_from_disk() {
  return with_document([&](DocumentState& doc) {
    if (!doc.file_path) throw WrenError::generic("No active document path to reload.");
    const std::string path = *doc.file_path;
    DocumentState loaded = DocumentState::load_file(path);
    record_disk_baseline(path, loaded.content);
    doc.content = std::move(loaded.content);
    doc.is_dirty = false;
    // The disk holds the outside version now: it gets its own entry in the timeline.
    commit_recording(path, changed_outside_message, changed_outside_message, doc.content);
    return doc;
  });
}

// Keeps the editor's text against an outside change. Say the baseline is A, the disk holds B and
// the editor C: B is committed and becomes the baseline, so the next save finds the file as
// expected and writes C over it. The document stays as it is.
void DocumentSession::acknowledge_disk_change() {
  with_document([&](DocumentState& doc) {
    if (!doc.file_path) return;
    const std::string path = *doc.file_path;
    std::optional<std::string> bytes = file_io::read_file_if_exists(path);
    if (!bytes) {
      // With no baseline the next save is not guarded and recreates the file.
      baseline.lock()->reset();
      return;
    }
    commit_recording(path, kept_local_message, kept_local_message, *bytes);
    record_disk_baseline(path, *bytes);
  });
}

git_service::GitHistoryResult DocumentSession::get_git_history() {
  return with_document([&](DocumentState& doc) {
    // An unsaved document has an empty timeline, not an error, unlike the two methods below that
    // need a version to work on.
    if (!doc.file_path) return git_service::GitHistoryResult{};
    return app_->history().get_file_log(*doc.file_path);
  });
}

std::string DocumentSession::get_git_content_at_commit(const std::string& commit_hash) {
  return with_document([&](DocumentState& doc) {
    if (!doc.file_path) throw WrenError::generic("No active document path to fetch git content.");
    // Uses the file's own key with no fallback to the workspace's: an old version can only be
    // opened with the key it was sealed under.
    auto key = key_for_file(*app_, *doc.file_path);
    return app_->history().get_file_content_at_commit(*doc.file_path, commit_hash,
                                                      key_pointer(key));
  });
}

void DocumentSession::revert_current_file_to_commit(const std::string& commit_hash) {
  with_document([&](DocumentState& doc) {
    if (!doc.file_path) throw WrenError::generic("No active document path to revert.");
    const std::string path = *doc.file_path;
    auto key = key_for_file(*app_, path);
    std::optional<DiskBaseline> seen = *baseline.lock();
    // An outside version about to be overwritten is recorded first, so it is never lost.
    if (seen && seen->path == path) {
      file_io::FileView disk = file_io::read_view(path);
      // A missing file or one equal to the baseline holds nothing new to record.
      if (disk.identity && !seen->matches(disk.bytes)) {
        commit_recording(path, changed_outside_message, changed_outside_message, disk.bytes);
      }
    }
    // This writes the old text over the file but makes no commit, so the steps below load the
    // result from disk and record it as a new version.
    app_->history().revert_file_to_commit(path, commit_hash, key_pointer(key));
    DocumentState loaded = DocumentState::load_file(path);
    commit_recording(path, "Restored version " + short_hash(commit_hash), restored_message,
                     loaded.content);
    record_disk_baseline(path, loaded.content);
    // Replaces the whole document, so edits not yet saved give way to the restored text.
    doc = std::move(loaded);
  });
}

// Saves under the same guard as save_file, then commits with the user's message and returns the
// hash. The history is called directly and not through commit_recording, so its failure reaches
// the caller; the file is already saved by then.
std::string DocumentSession::commit_current_file(const std::string& message) {
  return with_document([&](DocumentState& doc) {
    if (!doc.file_path) throw WrenError::generic("No active document path to commit.");
    const std::string path = *doc.file_path;
    auto seen = check_unchanged_on_disk(path);
    write_guarded(doc, path, seen);
    record_disk_baseline(path, doc.content);
    const std::string root = workspace_root_text();
    auto key = commit_key(path, root);
    return app_->history().commit_saved(path, doc.content, message, key_pointer(key), root);
  });
}

}  // namespace wren::session
