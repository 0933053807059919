// Today's note: the three date forms in several locales and just after midnight, and opening the
// note of a window's workspace on the real core.
#include <gtest/gtest.h>

#include <filesystem>

#include "document/todays_note.hpp"
#include "view_model_fixture.hpp"

namespace wren::app {
namespace {

namespace fs = std::filesystem;

// 2026-03-01 23:30:00 UTC
constexpr double kLateEveningUtc = 1772407800000.0;

TEST(DailyNoteDates, IsoStaysWesternAndGregorianWhileLongDateAndTimeFollowTheLocale) {
  struct Case {
    const char* locale;
    const char* zone;
    DailyNoteDates expected;
  };
  const Case cases[] = {
      {"en_US", "UTC", {"2026-03-01", "March 1, 2026", "23:30"}},
      // Just after midnight in Berlin the date is already the next day's.
      {"de_DE", "Europe/Berlin", {"2026-03-02", "2. M\u00e4rz 2026", "00:30"}},
      {"en_US", "America/New_York", {"2026-03-01", "March 1, 2026", "18:30"}},
      // Arabic digits and a Buddhist calendar change only the user's forms.
      {"ar_EG", "Africa/Cairo", {"2026-03-02", "", "\u0660\u0661:\u0663\u0660"}},
      {"th_TH@calendar=buddhist", "Asia/Bangkok", {"2026-03-02", "", "06:30"}},
  };
  for (const auto& c : cases) {
    const DailyNoteDates dates = dailyNoteDates(kLateEveningUtc, c.locale, c.zone);
    EXPECT_EQ(dates.isoDate, c.expected.isoDate) << c.locale;
    if (!c.expected.longDate.empty()) {
      EXPECT_EQ(dates.longDate, c.expected.longDate) << c.locale;
    }
    EXPECT_EQ(dates.time, c.expected.time) << c.locale;
  }
  EXPECT_NE(dailyNoteDates(kLateEveningUtc, "th_TH@calendar=buddhist", "Asia/Bangkok").longDate.find("2569"),
            std::string::npos)
      << "the long date keeps the user's calendar";
}

class TodaysNoteTest : public ::testing::Test, public testing::ViewModelFixture {};

TEST_F(TodaysNoteTest, ALoneFileHasNoWorkspaceForIt) {
  auto model = makeModel();
  model->openPath(notes.write("Lone.md", "x"));
  settle();
  openTodaysNote(*model, {"2026-03-02", "March 2, 2026", "00:30"});
  EXPECT_EQ(alerts, (std::vector<std::string>{"No Workspace Open: Open a workspace folder before creating a daily note."}));
}

TEST_F(TodaysNoteTest, OpensTheSameNoteTwiceWithOneHistoryEntry) {
  auto model = makeModel();
  model->openWorkspace(notes.str());
  const DailyNoteDates today{"2026-03-02", "March 2, 2026", "00:30"};
  openTodaysNote(*model, today);
  settle();
  ASSERT_TRUE(model->documentPath());
  const std::string note = *model->documentPath();
  EXPECT_TRUE(fs::path(note).filename().string().starts_with("2026-03-02")) << note;
  EXPECT_TRUE(fs::exists(note));
  const std::string text = model->markdownText();
  openTodaysNote(*model, today);
  settle();
  EXPECT_EQ(model->documentPath(), note);
  EXPECT_EQ(model->markdownText(), text);
  EXPECT_EQ(model->history().entries().size(), 1u);
  EXPECT_TRUE(alerts.empty()) << alerts.front();
}

}  // namespace
}  // namespace wren::app
