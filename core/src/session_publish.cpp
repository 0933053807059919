// Publishing the open document to a blog of the user's publishing profiles.
#include <algorithm>

#include "document_title.hpp"
#include "lib.hpp"
#include "session.hpp"

namespace wren::session {

// Finds the profile by its id, copies the title and text under the document lock, and passes the
// copies to the publisher. The lock is free again before the publisher is called, so editing can
// continue while the blog answers.
publishing::PublishResult DocumentSession::publish_current_document(const std::string& profile_id,
                                                                    const std::string& api_key) {
  auto profiles = publishing::profiles::load_profiles(app_->publishing_profiles.path);
  auto profile = std::find_if(profiles.begin(), profiles.end(),
                              [&](const publishing::PublishingProfile& p) { return p.id == profile_id; });
  if (profile == profiles.end()) throw WrenError::generic("Publishing profile '" + profile_id + "' not found");
  struct Note {
    std::string title;
    std::string text;
  };
  Note note = with_document(
      [](DocumentState& doc) { return Note{document::document_title(doc.file_path), doc.content}; });
  auto citations = citation_context(*app_);
  // Checked outside with_document, where this failure would poison the document lock.
  auto& publisher = app_->services.publishing;
  if (!publisher) throw UnexpectedFailure("publishing: not available");
  return publisher->publish_document(citations, *profile, note.title, note.text, api_key);
}

}  // namespace wren::session
