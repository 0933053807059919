// The facade's own decisions: rendering with the loaded bibliography, the pending error report,
// unsent reports, and the default publishing profile; a real core on a temporary data directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "file_io.hpp"
#include "git_fixture.hpp"
#include "lib.hpp"
#include "temp_dir.hpp"

namespace wren {
namespace {

using testing::generic_message;
using testing::TempDir;

// Declared in this order so that the data directory exists before the core opens it and is removed
// only after the core is gone.
struct Core {
  TempDir dir;
  WrenCore core = WrenCore::new_(dir.str());

  preferences::UserPreferences prefs() const { return core.get_preferences(); }
  // Changes the stored preferences without the facade's checks, which lets tests plant values that
  // its setters would refuse.
  void change_prefs(const std::function<void(preferences::UserPreferences&)>& change) const {
    auto p = prefs();
    change(p);
    core.save_preferences(p);
  }
  // Where the core keeps the pending report; tests read, replace or block this path directly.
  std::string pending_path() const { return dir.str() + "/pending_error.json"; }
};

// The name is built from the id, so two profiles with different ids never compare equal.
publishing::PublishingProfile profile(std::string id) {
  return {id, "Blog " + id, publishing::PublishingPlatform::Ghost, "https://blog.example", "", false};
}

TEST(FacadeRendering, CitationsStayLiteralWithoutABibliographyAndFallBackToApa) {
  Core c;
  // With no library loaded there is nothing to resolve the key against, so the citation passes
  // through as typed, page number included.
  EXPECT_NE(c.core.convert_and_sanitize("See [@ames, p. 4].").find("[@ames, p. 4]"), std::string::npos);

  c.core.set_bibliography(c.dir.write("refs.bib", "@book{ames, author = {Ames, Al}, title = {A}, year = {2001}}\n"));
  // Kept as the reference for the last check, which must produce exactly this output again.
  const std::string apa = c.core.convert_and_sanitize("See [@ames].");
  EXPECT_NE(apa.find("Ames, 2001"), std::string::npos) << apa;
  // IEEE cites by number and not by author and year, so the text found above has to disappear.
  c.core.set_citation_style("IEEE");
  EXPECT_EQ(c.core.convert_and_sanitize("See [@ames].").find("Ames, 2001"), std::string::npos);
  // Written straight into the preferences, because set_citation_style refuses a name it does not
  // know.
  c.change_prefs([](auto& p) { p.citation_style = "Nonesuch"; });
  EXPECT_EQ(c.core.convert_and_sanitize("See [@ames]."), apa) << "an unknown stored style renders as APA";
}

TEST(FacadeRendering, PreviewBodiesBySvgAndMarkdown) {
  Core c;
  const std::string valid = c.core.render_preview_body("<svg><title>T</title></svg>", DocumentKind::Svg);
  // A valid drawing is shown through an img element inside the wrapper and is not placed inline as
  // markup.
  EXPECT_EQ(valid.rfind("<div class=\"svg-document\"><img", 0), 0u) << valid;
  // The input does not begin with an svg tag, so an explanation replaces the preview. Its own "<"
  // is escaped, so that the browser shows it as text.
  EXPECT_EQ(c.core.render_preview_body("<b>x</b>", DocumentKind::Svg),
            "<div class=\"svg-block-error\">This svg block isn't valid SVG: it doesn't start with &lt;svg.</div>");
  // Markdown previews share the path of convert_and_sanitize, so both give identical output.
  EXPECT_EQ(c.core.render_preview_body("*x*", DocumentKind::Markdown), c.core.convert_and_sanitize("*x*"));
  EXPECT_NE(c.core.convert_and_sanitize("*x*").find("<em>x</em>"), std::string::npos);
}

TEST(FacadeRendering, SnippetCssSortedCssOnlyAndEmptyWithoutTheFolder) {
  Core c;
  EXPECT_EQ(c.core.preview_snippet_css(), "");
  // Written b before a, so the order in the result must come from sorting by name and not from
  // creation.
  c.dir.write("snippets/b.css", "b{}");
  c.dir.write("snippets/a.css", "a{}");
  // The extension match is case-sensitive: "c.CSS" is left out just like the text file. The two
  // that remain are joined by one newline, with none at the end.
  c.dir.write("snippets/c.CSS", "c{}");
  c.dir.write("snippets/d.txt", "d{}");
  EXPECT_EQ(c.core.preview_snippet_css(), "a{}\nb{}");
}

TEST(FacadePendingReport, TheNewestReportIsKeptCompactUntilCleared) {
  Core c;
  EXPECT_EQ(c.core.get_pending_error_report(), std::nullopt);
  // Creating a report also stores it, so the second one replaces this one in the single pending
  // file.
  auto first = c.core.create_error_report("Panic", "one", std::nullopt, "1.0", "Linux", std::nullopt, "core");
  auto second = c.core.create_error_report("Crash", "two", "at main", "1.1", "Linux 6", "it broke", "app");
  // regex_match has to cover the whole id, so nothing may follow the hex digits.
  EXPECT_TRUE(std::regex_match(second.report_id, std::regex("wren-[0-9a-f]+"))) << second.report_id;
  // A lower bound is enough to show that the clock was read and the field not left at zero.
  EXPECT_GT(second.timestamp_unix, 1'700'000'000u);
  EXPECT_EQ(second.stack_trace, "at main");
  EXPECT_EQ(second.user_description, "it broke");
  EXPECT_EQ(second.component, "app");
  EXPECT_EQ(c.core.get_pending_error_report(), second);
  EXPECT_EQ(file_io::read_file(c.pending_path()), error_report::write_error_report_json(second));
  // One line without breaks is what makes the stored form compact.
  EXPECT_EQ(file_io::read_file(c.pending_path()).find('\n'), std::string::npos);
  // No temporary file may stay beside the report once the write is done.
  EXPECT_FALSE(std::filesystem::exists(c.pending_path() + ".tmp"));
  (void)first;

  c.core.clear_pending_error_report();
  EXPECT_EQ(c.core.get_pending_error_report(), std::nullopt);
  // Clearing with nothing pending is allowed, so callers need not check first.
  EXPECT_NO_THROW(c.core.clear_pending_error_report());
}

TEST(FacadePendingReport, AFileThatIsNotAReportGivesNoneAndStays) {
  Core c;
  auto json = error_report::write_error_report_json(
      c.core.create_error_report("Panic", "m", std::nullopt, "1.0", "Linux", std::nullopt, "core"));
  // The comma goes with the field, so what remains is still valid JSON and fails only because a
  // required field is missing.
  const std::string without_component = std::regex_replace(json, std::regex(",\"component\":\"core\""), "");
  // Guards the setup: if the pattern matched nothing, the file would hold an intact report.
  ASSERT_NE(without_component, json);
  file_io::write_in_place(c.pending_path(), without_component);
  EXPECT_EQ(c.core.get_pending_error_report(), std::nullopt);
  // Reading does not delete or rewrite a file it cannot use.
  EXPECT_EQ(file_io::read_file(c.pending_path()), without_component);
}

TEST(FacadePendingReport, AnUnwritableDataDirectoryStillAnswersTheReport) {
  Core c;
  std::filesystem::create_directory(c.pending_path());  // nothing can replace a folder
  auto report = c.core.create_error_report("Panic", "m", std::nullopt, "1.0", "Linux", std::nullopt, "core");
  // Storing is secondary: the caller gets the complete report even when it could not be written to
  // disk.
  EXPECT_EQ(report.error_message, "m");
  EXPECT_EQ(c.core.get_pending_error_report(), std::nullopt);
}

TEST(FacadeReportSubmission, NothingIsSentWithTelemetryOffOrWithoutAnEndpoint) {
  Core c;
  auto report = c.core.create_error_report("Panic", "m", std::nullopt, "1.0", "Linux", std::nullopt, "core");
  c.change_prefs([](auto& p) {
    p.telemetry_prompt_enabled = false;
    // An endpoint is set here so that the refusal can only come from the switch; the next step
    // turns the switch on and leaves the endpoint blank.
    p.telemetry_endpoint = "http://127.0.0.1:9/report";
  });
  EXPECT_EQ(c.core.submit_error_report(report),
            (error_report::ReportSubmitResult{false, "Telemetry is not enabled in preferences."}));
  c.change_prefs([](auto& p) {
    p.telemetry_prompt_enabled = true;
    p.telemetry_endpoint = "";
  });
  EXPECT_EQ(c.core.submit_error_report(report),
            (error_report::ReportSubmitResult{false, "No telemetry endpoint configured."}));
  EXPECT_EQ(c.core.get_pending_error_report(), report) << "the pending report is the caller's to clear";
}

TEST(FacadePublishingDefaults, TheDefaultMustNameAProfileAndFollowsItsDeletion) {
  Core c;
  c.core.add_publishing_profile(profile("a"));
  c.core.add_publishing_profile(profile("b"));
  EXPECT_EQ(c.core.get_publishing_profiles().size(), 2u);

  // Tried once with no default and once with "a" as default: either way a refused id leaves the
  // preference as it was.
  EXPECT_EQ(generic_message([&] { c.core.set_default_publishing_profile("x"); }), "Publishing profile 'x' not found");
  EXPECT_EQ(c.prefs().default_publishing_profile_id, std::nullopt);
  c.core.set_default_publishing_profile("a");
  EXPECT_EQ(generic_message([&] { c.core.set_default_publishing_profile("x"); }), "Publishing profile 'x' not found");
  EXPECT_EQ(c.prefs().default_publishing_profile_id, "a");
  EXPECT_EQ(c.core.default_publishing_profile(), profile("a"));

  c.core.delete_publishing_profile("b");
  EXPECT_EQ(c.prefs().default_publishing_profile_id, "a") << "another profile's deletion keeps the default";
  // Deleting the default profile also clears the preference, which would otherwise name a profile
  // that is gone.
  c.core.delete_publishing_profile("a");
  EXPECT_EQ(c.prefs().default_publishing_profile_id, std::nullopt);

  c.core.add_publishing_profile(profile("c"));
  c.core.set_default_publishing_profile("c");
  // Passing no id clears the default and so skips the check that the profile exists.
  c.core.set_default_publishing_profile(std::nullopt);
  EXPECT_EQ(c.prefs().default_publishing_profile_id, std::nullopt);
}

TEST(FacadePublishingDefaults, AStaleDefaultGivesNoneAndAFailedDeleteKeepsIt) {
  Core c;
  c.core.add_publishing_profile(profile("a"));
  c.core.set_default_publishing_profile("a");
  // Bypasses the setter's check to plant an id without a profile. Asking for the default then
  // gives none and does not throw.
  c.change_prefs([](auto& p) { p.default_publishing_profile_id = "gone"; });
  EXPECT_EQ(c.core.default_publishing_profile(), std::nullopt);

  c.change_prefs([](auto& p) { p.default_publishing_profile_id = "a"; });
  // The profile list can no longer be parsed, so the deletion throws. The default must survive,
  // because the profile was not deleted.
  file_io::write_in_place(c.dir.str() + "/publishing_profiles.json", "{ not json");
  EXPECT_THROW(c.core.delete_publishing_profile("a"), WrenError);
  EXPECT_EQ(c.prefs().default_publishing_profile_id, "a");
}

TEST(FacadeFeedback, ValidationIsTheServicesOwn) {
  Core c;
  feedback::FeedbackDraft draft{"  ", std::nullopt, std::nullopt, std::nullopt};
  // The facade is compared with the service on the same draft, so the rules live in one place. The
  // draft holds only spaces, which does not count as a message.
  EXPECT_EQ(c.core.validate_feedback(draft), feedback::validate_feedback(draft));
  EXPECT_FALSE(c.core.validate_feedback(draft).can_send);
}

}  // namespace
}  // namespace wren
