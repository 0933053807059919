// The recovery code screens in a plain window over the real core: the code sheet holds "Continue"
// back until the user states the code is saved, cannot be dismissed otherwise, copies exactly
// the code; the unlock view stands in for "Disable Encryption" while the workspace is locked, and
// for "Enable Encryption..." while turning it on again waits for the earlier code.
#include <gtest/gtest.h>

#include <filesystem>

#include "encryption/gtk/recovery_code_unlock_view.hpp"
#include "encryption/gtk/recovery_code_view.hpp"
#include "encryption/recovery_code_text.hpp"
#include "encryption_workspace.hpp"
#include "fake_keychain.hpp"
#include "support/glib_scheduler.hpp"
#include "support/main_queue.hpp"
#include "support/worker_queue.hpp"
#include "temp_dir.hpp"
#include "widget_lookup.hpp"
#include "x_input.hpp"

namespace wren::app {
namespace {

namespace core = wrenfold_core;
namespace fs = std::filesystem;

class RecoveryCodeScreensGui : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing::startGtk(); }
  void SetUp() override {
    window.set_default_size(480, 320);
    window.present();
    ASSERT_TRUE(testing::spinUntil([&] { return window.get_mapped(); }));
  }
  template <class W = Gtk::Widget>
  static W& part(Gtk::Widget& root, const char* name) {
    auto* found = dynamic_cast<W*>(testing::findNamed(root, name));
    if (!found) throw std::runtime_error(std::string("no widget named ") + name);
    return *found;
  }
  // Clicks `target` where it stands until `done` holds: a click aimed while the layout was still
  // moving lands beside it, and the next one is aimed anew.
  bool clickUntil(Gtk::Window& in, Gtk::Widget& target, const std::function<bool()>& done) {
    for (int attempt = 0; attempt < 5; ++attempt) {
      if (!testing::spinUntil([&] { return target.get_width() > 0 && in.get_mapped(); })) return false;
      if (!testing::focusAndClick(in, target)) return false;
      if (testing::spinUntil(done, std::chrono::seconds(2))) return true;
    }
    return false;
  }
  // The sealing runs on a worker; its end comes back through the main loop.
  bool sealingEnds() {
    return testing::spinUntil([&] { return !model.sealing(); }, std::chrono::seconds(30));
  }
  std::string clipboardText() {
    std::optional<std::string> text;
    auto clipboard = window.get_clipboard();
    clipboard->read_text_async([&](const Glib::RefPtr<Gio::AsyncResult>& result) {
      try {
        text = clipboard->read_text_finish(result);
      } catch (const Glib::Error&) {
        text = "";
      }
    });
    testing::spinUntil([&] { return text.has_value(); });
    return text.value_or("<nothing>");
  }

  wren::testing::TempDir home, coreData, work;
  testing::FakeKeychain keychain;
  std::shared_ptr<core::WrenCore> core = std::make_shared<core::WrenCore>(coreData.str());
  UserDefaults defaults{home.file("defaults.ini")};
  sigc::signal<void()> keysForgotten;
  testing::EncryptionWorkspace workspace{*core, fs::canonical(work.path()) / "ws", {"", "notes"}, 1, 2};
  GlibMainQueue main;
  GlibScheduler scheduler;
  WorkerQueue workers{1};
  EncryptionModel model{EncryptionServices{core, keychain, defaults, keysForgotten, workers, main, scheduler}};
  Gtk::Window window;
};

TEST_F(RecoveryCodeScreensGui, ContinueWaitsForTheSavedSwitchAndNothingElseClosesTheSheet) {
  RecoveryCodeSheet sheet(window, model);
  EXPECT_EQ(sheet.shown(), nullptr);
  model.enable(workspace.root.string());
  Gtk::Window* shown = sheet.shown();
  ASSERT_NE(shown, nullptr);
  ASSERT_TRUE(testing::spinUntil([&] { return shown->get_mapped(); }));
  namespace names = recovery_code_names;
  const std::string code = model.pendingRecoveryCode();
  // Shown group by group, each on one line of its own: no line ends inside a group, and no
  // hyphen is added where one would.
  std::string groups;
  for (Gtk::Widget* child = part(*shown, names::kCode).get_first_child(); child; child = child->get_next_sibling()) {
    auto* group = dynamic_cast<Gtk::Label*>(child->get_first_child());
    ASSERT_TRUE(group);
    EXPECT_EQ(group->get_layout()->get_line_count(), 1) << group->get_text();
    groups += (groups.empty() ? "" : "-") + std::string(group->get_text());
  }
  EXPECT_EQ(groups, code);

  auto& saved = part<Gtk::Switch>(*shown, names::kSaved);
  auto& next = part<Gtk::Button>(*shown, names::kContinue);
  EXPECT_FALSE(next.get_sensitive());
  ASSERT_TRUE(clickUntil(*shown, saved, [&] { return next.get_sensitive(); }));
  ASSERT_TRUE(clickUntil(*shown, saved, [&] { return !next.get_sensitive(); }));

  ASSERT_TRUE(clickUntil(*shown, part(*shown, names::kCopy), [&] { return clipboardText() == code; }));

  // Escape and a close request leave it up, with the code still unsealed.
  ASSERT_TRUE(testing::xtestKey("Escape"));
  shown->close();
  testing::spinFor(std::chrono::milliseconds(200));
  EXPECT_TRUE(shown->get_visible());
  EXPECT_TRUE(model.showingRecoveryCode());
  EXPECT_FALSE(model.status().encrypted);

  ASSERT_TRUE(clickUntil(*shown, saved, [&] { return next.get_sensitive(); }));
  ASSERT_TRUE(clickUntil(*shown, next, [&] { return sheet.shown() == nullptr; }));
  EXPECT_TRUE(model.status().encrypted);
  EXPECT_EQ(keychain.items.at(EncryptionModel::keychainAccount(*model.status().keyId)).first, code);
}

TEST_F(RecoveryCodeScreensGui, PrintHandsOverTheShownCodeAndItsPageText) {
  model.enable(workspace.root.string());
  std::vector<std::string> printed;
  Gtk::Window host;
  host.set_default_size(480, 520);
  host.set_child(*Gtk::make_managed<RecoveryCodeView>(model, [&](const std::string& code) { printed.push_back(code); }));
  host.present();
  ASSERT_TRUE(clickUntil(host, part(host, recovery_code_names::kPrint), [&] { return !printed.empty(); }));
  EXPECT_EQ(printed, std::vector<std::string>{model.pendingRecoveryCode()});
  EXPECT_EQ(recoveryCodePrintText("AB12-CD34"),
            "Wrenfold recovery code:\n\nAB12-CD34\n\nKeep this somewhere safe and offline.");
  host.hide();
}

TEST_F(RecoveryCodeScreensGui, TheUnlockViewStandsInForDisableWhileLocked) {
  namespace names = recovery_unlock_names;
  model.enable(workspace.root.string());
  const std::string code = model.pendingRecoveryCode();
  model.confirmRecoveryCodeSaved();
  ASSERT_TRUE(sealingEnds());
  int disables = 0;
  auto* slot = Gtk::make_managed<EncryptionDisableSlot>(model, [&] { ++disables; });
  window.set_child(*slot);
  EXPECT_TRUE(part(*slot, names::kDisable).get_visible());
  EXPECT_EQ(testing::findNamed(*slot, names::kView), nullptr);

  // This device loses the code: after a restart the workspace is locked.
  keychain.items.clear();
  core->lockEncryption();
  model.refreshStatus(workspace.root.string());
  ASSERT_TRUE(model.needsRecoveryCodeToUnlock());
  EXPECT_FALSE(part(*slot, names::kDisable).get_visible());
  auto& field = part<Gtk::Entry>(*slot, names::kField);
  auto& unlock = part<Gtk::Button>(*slot, names::kUnlock);
  EXPECT_FALSE(unlock.get_sensitive());
  EXPECT_FALSE(part(*slot, names::kError).get_visible());
  field.set_text(" ");  // a space is something typed
  EXPECT_TRUE(unlock.get_sensitive());

  field.set_text("AAAA-BBBB");
  ASSERT_TRUE(clickUntil(window, unlock, [&] { return part(*slot, names::kError).get_visible(); }));
  EXPECT_EQ(std::string(part<Gtk::Label>(*slot, names::kError).get_text()),
            "That recovery code doesn't look right — check it and try again.");
  EXPECT_EQ(std::string(field.get_text()), "");
  EXPECT_TRUE(keychain.items.empty());

  field.set_text(code);
  ASSERT_TRUE(clickUntil(window, unlock, [&] { return testing::findNamed(*slot, names::kView) == nullptr; }));
  EXPECT_TRUE(part(*slot, names::kDisable).get_visible());
  EXPECT_FALSE(model.needsRecoveryCodeToUnlock());
  EXPECT_EQ(disables, 0);
}

TEST_F(RecoveryCodeScreensGui, TheUnlockViewStandsInForEnableWhileTheEarlierCodeIsAsked) {
  namespace names = recovery_unlock_names;
  model.enable(workspace.root.string());
  const std::string code = model.pendingRecoveryCode();
  model.confirmRecoveryCodeSaved();
  ASSERT_TRUE(sealingEnds());
  model.disable(workspace.root.string());
  auto& enable = *Gtk::make_managed<Gtk::Button>("Enable Encryption\u2026");
  auto* slot = Gtk::make_managed<RecoveryCodeSlot>(model, enable, false);
  window.set_child(*slot);
  EXPECT_TRUE(enable.get_visible());
  EXPECT_EQ(testing::findNamed(*slot, names::kView), nullptr);

  // This device lost the code it was encrypted with: turning encryption on again asks for it.
  keychain.items.clear();
  model.enable(workspace.root.string());
  ASSERT_TRUE(model.needsRecoveryCodeToUnlock());
  EXPECT_FALSE(enable.get_visible());
  EXPECT_EQ(std::string(part<Gtk::Label>(*slot, names::kError).get_text()),
            "This workspace was encrypted before. Enter its recovery code to turn encryption on again.");
  auto& field = part<Gtk::Entry>(*slot, names::kField);
  auto& turnOn = part<Gtk::Button>(*slot, names::kUnlock);
  EXPECT_EQ(std::string(turnOn.get_label()), "Turn On Encryption");

  field.set_text(code);
  ASSERT_TRUE(clickUntil(window, turnOn, [&] { return testing::findNamed(*slot, names::kView) == nullptr; }));
  ASSERT_TRUE(sealingEnds());
  EXPECT_TRUE(model.status().encrypted);
  EXPECT_EQ(workspace.readTimelines(*core), workspace.versions);
}

}  // namespace
}  // namespace wren::app
