// A workspace whose history another device sealed, seen from a window on a device without the
// key, under X: the other device's sealed history comes in by a folder-sync exchange while the
// window is open, the settings' encryption section then asks for the recovery code, and the
// code typed there unlocks the workspace and is kept in this device's keyring.
#include <gtest/gtest.h>

#include <filesystem>

#include "document_window_fixture.hpp"
#include "encryption/encryption_model.hpp"
#include "encryption/gtk/recovery_code_unlock_view.hpp"
#include "fake_keychain.hpp"
#include "folder_sync_home.hpp"
#include "settings/gtk/settings_window.hpp"
#include "sync/folder_sync_model.hpp"
#include "widget_lookup.hpp"
#include "x_input.hpp"

namespace wren::app {
namespace {

namespace core = wrenfold_core;
namespace fs = std::filesystem;
namespace names = recovery_unlock_names;
using namespace std::chrono_literals;

class SealedElsewhereGui : public testing::DocumentWindowFixture {
 protected:
  static void SetUpTestSuite() { startApplication("com.wrenfold.tests.sealedelsewhere"); }
  SealedElsewhereGui() {
    app->connectKeychain(keychain);
    app->userDefaults().setBoolean("wren.foldersync.enabled." + root, true);
    addSettingsAction(handlers, *application, *app);
    handlers.install(*application, "app");
  }
  ~SealedElsewhereGui() override {
    if (GtkWindow* settings = testing::shownToplevel(settings_names::kWindow)) gtk_window_destroy(settings);
    window.reset();
    testing::spinFor(50ms);
  }
  // The widget so named in the settings window, shown.
  Gtk::Widget* shownInSettings(const char* name) const {
    GtkWindow* settings = testing::shownToplevel(settings_names::kWindow);
    GtkWidget* widget = settings ? testing::namedIn(settings, name) : nullptr;
    return widget && gtk_widget_is_visible(widget) ? Glib::wrap(widget) : nullptr;
  }
  // Runs one exchange of the window's folder sync to its end.
  void exchangeHere(FolderSyncModel& sync) {
    ASSERT_TRUE(testing::spinUntil([&] { return !sync.isBusy(); }));
    sync.sync(core::SyncTrigger::appForegrounded, true);
    ASSERT_TRUE(testing::spinUntil([&] { return !sync.isBusy(); }, 30s));
  }

  std::shared_ptr<testing::FakeKeychain> keychain = std::make_shared<testing::FakeKeychain>();
  ActionHandlers handlers;
  const std::string root = fs::canonical(notes.path()).string();
  const std::string note = notes.write("Plan.md", "# Plan\n");
  std::unique_ptr<DocumentWindow> window;
};

TEST_F(SealedElsewhereGui, AHistorySealedByAnotherDeviceAsksForItsCodeAfterAnImportAndTheCodeUnlocksIt) {
  // This device has a version of its own, in the clear, and its window is open on the workspace.
  {
    auto session = core->newSession();
    session->setWorkspaceRoot(root);
    session->openFile(note);
    session->setContent("# Plan\n\nwritten here\n");
    session->saveFile();
  }
  window = makeWindow(note, root);
  window->set_default_size(900, 600);
  window->present();
  ASSERT_TRUE(testing::spinUntil([&] { return window->get_mapped(); }));
  auto& encryption = *window->parts().find<EncryptionModel>();
  auto& sync = *window->parts().find<FolderSyncModel>();
  exchangeHere(sync);
  ASSERT_FALSE(encryption.needsRecoveryCodeToUnlock());
  window->panels().setSettingsTab(PanelState::SettingsTab::general);
  GtkWindow* settings = showSettingsWindow(*application, *app);
  ASSERT_TRUE(testing::spinUntil([&] { return gtk_widget_get_mapped(GTK_WIDGET(settings)); }));
  EXPECT_EQ(shownInSettings(names::kView), nullptr);

  // Another device saves, seals its history and publishes it into the shared folder.
  testing::FolderSyncHome desk(root, "Desk");
  desk.save(notes.write("Desk.md", "# Desk\n"), "# Desk\n\nwritten on the desk\n");
  const std::string code = desk.core->enableEncryption(root);
  desk.core->confirmEncryption(root, code);
  desk.exchange(core::SyncTrigger::appBackgrounding);
  ASSERT_EQ(desk.model->errorMessage(), std::nullopt);

  // The import, and nothing else, tells the window: it asks for the code.
  exchangeHere(sync);
  ASSERT_TRUE(testing::spinUntil([&] { return shownInSettings(names::kView) != nullptr; }));
  EXPECT_TRUE(encryption.needsRecoveryCodeToUnlock());
  EXPECT_TRUE(encryption.status().encrypted);
  EXPECT_EQ(encryption.status().keyId, core->encryptionKeyId(code));

  auto* field = dynamic_cast<Gtk::Entry*>(shownInSettings(names::kField));
  ASSERT_NE(field, nullptr);
  field->set_text(code);
  GtkWidget* unlock = testing::namedIn(settings, names::kUnlock);
  ASSERT_TRUE(unlock && gtk_widget_is_sensitive(unlock));
  g_signal_emit_by_name(unlock, "clicked");
  ASSERT_TRUE(testing::spinUntil([&] { return shownInSettings(names::kView) == nullptr; }));
  EXPECT_FALSE(encryption.needsRecoveryCodeToUnlock());
  EXPECT_EQ(encryption.errorMessage(), std::nullopt);
  EXPECT_EQ(keychain->items.at(EncryptionModel::keychainAccount(core->encryptionKeyId(code))).first, code);

  // Unlocked, this device joins the seal at its next exchange, which now goes through.
  exchangeHere(sync);
  EXPECT_EQ(sync.errorMessage(), std::nullopt);
  EXPECT_TRUE(core->encryptionStatus(root).encrypted);
}

}  // namespace
}  // namespace wren::app
