/*
 * Picks the sections and notices for one search, in the fixed order files, documents, history; the
 * hits themselves stay in the results.
 */
#include "sidebar/search_results.hpp"

namespace wren::app {

std::vector<ResultsSection> resultsSections(const WorkspaceSearchResults& results, bool searchingHistory) {
  // History hits count only while the switch shows their section.
  const bool anyHistoryHit = searchingHistory && results.history && !results.history->hits.empty();
  // Comes before any section is built, so a history search without hits does not leave a lone
  // history section when the other lists are empty too.
  if (results.files.empty() && results.content.files.empty() && !anyHistoryHit) return {};

  std::vector<ResultsSection> sections;
  if (!results.files.empty()) sections.push_back({ResultsSection::Kind::files, "Files", {}});
  if (!results.content.files.empty()) {
    ResultsSection documents{ResultsSection::Kind::documents, "In Documents", {}};
    if (results.content.truncated) documents.notices.push_back(kDocumentsTruncated);
    sections.push_back(std::move(documents));
  }
  if (searchingHistory && results.history) {
    ResultsSection history{ResultsSection::Kind::history, "In History", {}};
    // Reached with no history hits only when files or documents matched.
    if (results.history->hits.empty()) history.notices.push_back(kNoHistoryMatches);
    if (results.history->truncated) history.notices.push_back(kHistoryTruncated);
    sections.push_back(std::move(history));
  }
  return sections;
}

}  // namespace wren::app
