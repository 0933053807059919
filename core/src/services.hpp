// The services the facade hands work to, as small interfaces: the real ones plug in here and
// tests put fakes in their place, without the callers changing.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "citations/render.hpp"
#include "crypto/key.hpp"

namespace wren::services {

// The version history: the shadow repositories under the data directory's "history" folder.
class HistoryService {
 public:
  virtual ~HistoryService() = default;
  // Commits the file as it now is on disk into the shadow repository of its folder; answers the
  // commit's hash. `key` is present when the file's history is encrypted and its key unlocked.
  virtual std::string commit_file(const std::string& path, const std::string& message,
                                  const crypto::MasterKey* key) = 0;
  // The id of the history key recorded for the file's history, if any.
  virtual std::optional<std::string> key_id_for_file(const std::string& path) = 0;
  // The key id named by the folder's encryption status; throws WrenError when the status
  // cannot be read.
  virtual std::optional<std::string> encryption_key_id(const std::string& folder) = 0;
};

// Markdown and SVG to preview HTML.
class MarkdownRenderer {
 public:
  virtual ~MarkdownRenderer() = default;
  // The sanitised HTML body; with no bibliography the citation syntax passes through untouched.
  virtual std::string markdown_to_html(std::string_view markdown, bool export_mode,
                                       const citations::Bibliography* bibliography,
                                       std::optional<citations::CslStyle> style) = 0;
  // The picture of a valid SVG document, otherwise the invalid-SVG warning.
  virtual std::string render_svg_document(std::string_view svg) = 0;
};

// Every service the core uses. A member stays empty until its service is built; no facade call
// that needs an empty one is offered meanwhile.
struct Services {
  std::shared_ptr<HistoryService> history;
  std::shared_ptr<MarkdownRenderer> renderer;
};

// The services built into the core, for the given application-data directory.
Services built_in(const std::string& app_data_dir);

}  // namespace wren::services
