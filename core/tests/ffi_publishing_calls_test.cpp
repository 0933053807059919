// Publishing profiles, feedback validation and error reports through the C header, on a real
// core: the stored list and its default, and the pending report's life.
#include <gtest/gtest.h>

#include <filesystem>

#include "ffi_core_fixture.hpp"
#include "file_io.hpp"

namespace wren::testing {
namespace {

namespace fs = std::filesystem;
using publishing::PublishingProfile;

// The bytes the core answers for a list: a four-byte count, then the profiles in order. An empty
// list is therefore four zero bytes.
std::string profile_list(const std::vector<PublishingProfile>& profiles) {
  return wire(profiles, [](ffi::Writer& w, const std::vector<PublishingProfile>& v) {
    ffi::write_sequence(w, v, ffi::codec::write_PublishingProfile);
  });
}

// The hex form of a present optional: the tag byte 01, then the record itself. An absent one is
// the single byte 00.
std::string some_profile(const PublishingProfile& profile) {
  return "01 " + hex(wire(profile, ffi::codec::write_PublishingProfile));
}

// The body comes first, then three optionals in the order contact, app version, platform. Each
// takes at least its tag byte, even when absent.
void write_draft(ffi::Writer& w, const feedback::FeedbackDraft& d) {
  ffi::write_string(w, d.body);
  for (const auto* field : {&d.contact, &d.app_version, &d.platform}) ffi::write_optional(w, *field, ffi::write_string);
}

class FfiPublishingTest : public FfiCoreTest {
 protected:
  // Checks the status at once, so a profile that could not be added fails here and not in a later
  // comparison.
  void add(const PublishingProfile& profile) {
    wrenfold_core_fn_method_wrencore_add_publishing_profile(core(), lowered(profile, ffi::codec::write_PublishingProfile),
                                                            &status_);
    expect_ok();
  }
  // Leaves the status unchecked, because the tests use it both for ids that must be accepted and
  // for one that must be refused. The caller follows it with the check it needs.
  void set_default(const std::optional<std::string>& id) {
    wrenfold_core_fn_method_wrencore_set_default_publishing_profile(core(), lowered_optional(id), &status_);
  }
  // Answers in hex, so "00" means that there is no default and other results can be compared with
  // some_profile.
  std::string default_profile() {
    return hex(ok(wrenfold_core_fn_method_wrencore_default_publishing_profile(core(), &status_)));
  }

  // Keys are not stored: the list reads back with empty ones.
  const PublishingProfile blog{"p1", "Blog", publishing::PublishingPlatform::Ghost, "https://blog.example", "", false};
  const PublishingProfile notes{"p2", "Notes", publishing::PublishingPlatform::Ghost, "https://notes.example", "", true};
};

TEST_F(FfiPublishingTest, ProfilesAndTheirDefault) {
  EXPECT_EQ(hex(ok(wrenfold_core_fn_method_wrencore_get_publishing_profiles(core(), &status_))), "00 00 00 00");
  // The key is given to a copy, so the profile expected back is still the one with the empty key.
  auto keyed = blog;
  keyed.api_key = "0123:abcd";
  add(keyed);
  add(notes);
  EXPECT_EQ(ok(wrenfold_core_fn_method_wrencore_get_publishing_profiles(core(), &status_)), profile_list({blog, notes}));
  // An empty key in the list could also come from the reader dropping it, so the file itself is
  // searched for the key.
  EXPECT_EQ(read_all((data_.path() / "publishing_profiles.json").string()).find("0123:abcd"), std::string::npos);

  // An update finds its target by id: p2 keeps its place in the list and just the name changes.
  auto renamed = notes;
  renamed.name = "Journal";
  wrenfold_core_fn_method_wrencore_update_publishing_profile(
      core(), lowered(renamed, ffi::codec::write_PublishingProfile), &status_);
  expect_ok();
  // An id that is not in the list is an error, not an addition. The list read afterwards must
  // still hold two profiles.
  auto unknown = notes;
  unknown.id = "p9";
  wrenfold_core_fn_method_wrencore_update_publishing_profile(
      core(), lowered(unknown, ffi::codec::write_PublishingProfile), &status_);
  EXPECT_EQ(declared_error(), generic_error("Publishing profile 'p9' not found"));
  EXPECT_EQ(ok(wrenfold_core_fn_method_wrencore_get_publishing_profiles(core(), &status_)),
            profile_list({blog, renamed}));

  EXPECT_EQ(default_profile(), "00");
  // The id is checked before it is stored. After the refusal the preferences must still hold no
  // default.
  set_default("p9");
  EXPECT_EQ(declared_error(), generic_error("Publishing profile 'p9' not found"));
  EXPECT_FALSE(facade().get_preferences().default_publishing_profile_id);
  set_default("p2");
  expect_ok();
  // Only the id was passed in, and the whole profile comes back, with its new name.
  EXPECT_EQ(default_profile(), some_profile(renamed));
  // An absent id is the way to clear the default, and it succeeds without naming a profile.
  set_default(std::nullopt);
  expect_ok();
  EXPECT_EQ(default_profile(), "00");

  // Deleting the default profile clears the default with it.
  set_default("p1");
  wrenfold_core_fn_method_wrencore_delete_publishing_profile(core(), buffer_of("p1"), &status_);
  expect_ok();
  EXPECT_FALSE(facade().get_preferences().default_publishing_profile_id);
  EXPECT_EQ(ok(wrenfold_core_fn_method_wrencore_get_publishing_profiles(core(), &status_)), profile_list({renamed}));
}

TEST_F(FfiPublishingTest, AFileThatDoesNotReadIsNeitherChangedNorReplaced) {
  const std::string file = (data_.path() / "publishing_profiles.json").string();
  // The text is not valid JSON. Reading tolerates that and answers an empty list, so a damaged
  // file does not stop the front end from showing its page.
  file_io::write_in_place(file, "{ not a list");
  EXPECT_EQ(hex(ok(wrenfold_core_fn_method_wrencore_get_publishing_profiles(core(), &status_))), "00 00 00 00");
  wrenfold_core_fn_method_wrencore_add_publishing_profile(core(), lowered(blog, ffi::codec::write_PublishingProfile),
                                                          &status_);
  // Adding cannot be as lenient: writing a list that holds just the new profile would destroy
  // whatever the file still contains. The call reports the parse error, and the file must keep its
  // exact bytes.
  EXPECT_EQ(hex(declared_error().substr(0, 4)), "00 00 00 02");  // JsonError
  EXPECT_EQ(read_all(file), "{ not a list");
}

TEST_F(FfiPublishingTest, FeedbackIsValidatedByTheEndpointsRules) {
  // Covers an empty body, one of blanks alone, an ordinary one and a very long one. The expected
  // result is the core's own validation of the same draft.
  for (const auto& body : std::vector<std::string>{"", "   ", "Thanks for the editor!", std::string(9000, 'x')}) {
    // The version is present between two absent fields, so a reader that took the optionals in
    // another order would not get the same draft.
    const feedback::FeedbackDraft draft{body, std::nullopt, "1.0", std::nullopt};
    EXPECT_EQ(ok(wrenfold_core_fn_method_wrencore_validate_feedback(core(), lowered(draft, write_draft), &status_)),
              wire(feedback::validate_feedback(draft), ffi::codec::write_FeedbackValidation));
  }
}

TEST_F(FfiPublishingTest, ThePendingErrorReport) {
  const fs::path pending = data_.path() / "pending_error.json";
  EXPECT_EQ(hex(ok(wrenfold_core_fn_method_wrencore_get_pending_error_report(core(), &status_))), "00");

  // The arguments mix plain strings with optional ones, one present and one absent, in declaration
  // order.
  const std::string created = ok(wrenfold_core_fn_method_wrencore_create_error_report(
      core(), buffer_of("IoError"), buffer_of("disk full"), lowered_optional("at save"), buffer_of("1.2.0"),
      buffer_of("Debian 12"), lowered_optional(std::nullopt), buffer_of("core"), &status_));
  ASSERT_TRUE(fs::exists(pending));
  // The id and the time are made up during the call, so they cannot be written down beforehand.
  // The report read from the file serves as the expected value, and the generated fields are
  // checked just for their form.
  const auto kept = error_report::read_error_report_json(read_all(pending.string()));
  EXPECT_EQ(created, wire(kept, ffi::codec::write_ErrorReport));
  EXPECT_TRUE(kept.report_id.starts_with("wren-"));
  EXPECT_GT(kept.timestamp_unix, 1700000000u);
  EXPECT_EQ(kept.stack_trace, "at save");
  EXPECT_EQ(kept.component, "core");
  EXPECT_EQ(hex(ok(wrenfold_core_fn_method_wrencore_get_pending_error_report(core(), &status_))),
            "01 " + hex(created));

  // Without the user's permission, or without an endpoint, nothing is sent.
  auto submitted = [&] {
    // A refusal is an ordinary result that carries false and a message, not an error, so the
    // status must be good in both refused cases.
    return ok(wrenfold_core_fn_method_wrencore_submit_error_report(
        core(), lowered(kept, ffi::codec::write_ErrorReport), &status_));
  };
  auto refused = [](const std::string& message) {
    return wire(error_report::ReportSubmitResult{false, message}, ffi::codec::write_ReportSubmitResult);
  };
  // Permission is checked before the endpoint, and the preferences of a new core do not grant it.
  EXPECT_EQ(submitted(), refused("Telemetry is not enabled in preferences."));
  // With permission granted and the endpoint left empty, the call gets past the first check and
  // stops at the second.
  auto prefs = facade().get_preferences();
  prefs.telemetry_prompt_enabled = true;
  prefs.telemetry_endpoint = "";
  facade().save_preferences(prefs);
  EXPECT_EQ(submitted(), refused("No telemetry endpoint configured."));

  // A report cut short, as by a crash during writing, counts as no report and must not raise an
  // error.
  file_io::write_in_place(pending.string(), "{ cut short");
  EXPECT_EQ(hex(ok(wrenfold_core_fn_method_wrencore_get_pending_error_report(core(), &status_))), "00");
  // Clearing removes the file without needing to read it, so the damaged report goes too.
  wrenfold_core_fn_method_wrencore_clear_pending_error_report(core(), &status_);
  expect_ok();
  EXPECT_FALSE(fs::exists(pending));
  // With the file already gone, clearing again still succeeds, so callers need not ask first
  // whether a report is pending.
  wrenfold_core_fn_method_wrencore_clear_pending_error_report(core(), &status_);
  expect_ok();
}

}  // namespace
}  // namespace wren::testing
