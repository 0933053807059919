// The workspace history calls through the C header: timeline, history search, restore with its
// preview, history repair, and the exchange of history between two devices' cores.
#include <gtest/gtest.h>

#include <filesystem>

#include "ffi_core_fixture.hpp"
#include "file_io.hpp"
#include "git_fixture.hpp"

namespace wren::testing {
namespace {

namespace fs = std::filesystem;

// Opens an empty note in a workspace of its own, so that a test can build history by saving. The
// expected values mostly come from calling the facade directly and lowering its result with the
// same codec, which checks the C call byte for byte.
class FfiHistoryTest : public FfiCoreTest {
 protected:
  void SetUp() override {
    set_global_git_config("");
    FfiCoreTest::SetUp();
    // canonical fails on a path that does not exist, so it is applied to the temporary directory
    // and the new folder name is added afterwards.
    root_ = (fs::canonical(work_.path()) / "ws").string();
    fs::create_directories(root_);
    note_ = root_ + "/a.md";
    // Written straight to disk, not saved through the core, so it adds no commit: two saves later
    // the history has exactly two.
    file_io::write_in_place(note_, "");
    wrenfold_core_fn_method_wrencore_open_file(core(), buffer_of(note_), &status_);
    expect_ok();
  }
  // Saves `text` as the open note, which commits it.
  void save(const std::string& text) {
    // Setting the content changes the open document only; the save that follows is what brings it
    // to disk and into the history.
    wrenfold_core_fn_method_wrencore_set_content(core(), buffer_of(text), &status_);
    wrenfold_core_fn_method_wrencore_save_file(core(), &status_);
    expect_ok();
  }

  TempDir work_;
  std::string root_;
  std::string note_;
};

TEST_F(FfiHistoryTest, TimelineSearchAndRestoreOfTheWorkspace) {
  save("wren one\n");
  save("two\n");
  const auto history = facade().get_workspace_history(root_);
  // The test stops here on a wrong count, because the oldest commit is taken from this list
  // further down.
  ASSERT_EQ(history.commits.size(), 2u);
  EXPECT_EQ(ok(wrenfold_core_fn_method_wrencore_get_workspace_history(core(), buffer_of(root_), &status_)),
            wire(history, ffi::codec::write_WorkspaceHistory));

  const auto hits = facade().search_history(root_, "wren", 10);
  ASSERT_EQ(hits.hits.size(), 1u);
  // "wren" occurs only in the first save. The second replaced the whole text with "two", so the
  // hit is marked as deleted since.
  EXPECT_TRUE(hits.hits[0].deleted_since);
  EXPECT_EQ(ok(wrenfold_core_fn_method_wrencore_search_history(core(), buffer_of(root_), buffer_of("wren"), 10,
                                                               &status_)),
            wire(hits, ffi::codec::write_HistorySearchResults));

  // The list runs from newest to oldest, so the last entry is the first save, "wren one".
  const std::string oldest = history.commits.back().hash;
  const auto preview = facade().preview_workspace_restore(root_, oldest);
  // The note now reads "two" and differs from the oldest commit, which makes it the one file a
  // restore would overwrite.
  EXPECT_EQ(preview.overwrite_count, 1u);
  EXPECT_EQ(ok(wrenfold_core_fn_method_wrencore_preview_workspace_restore(core(), buffer_of(root_),
                                                                          buffer_of(oldest), &status_)),
            wire(preview, ffi::codec::write_RestorePreview));
  EXPECT_EQ(read_all(note_), "two\n");  // a preview writes nothing

  const auto summary = lifted<git_service::RestoreSummary>(
      wrenfold_core_fn_method_wrencore_restore_workspace_to_commit(core(), buffer_of(root_), buffer_of(oldest),
                                                                   &status_),
      [](ffi::Reader& r) {
        // Reads one list of strings. The three lists have the same type and are told apart only by
        // their position, so the statements below must keep the wire order.
        auto strings = [&] { return ffi::read_sequence<std::string>(r, ffi::read_string); };
        git_service::RestoreSummary s;
        s.overwritten_paths = strings();
        s.recreated_paths = strings();
        s.left_alone_paths = strings();
        s.auto_committed_dirty_files = ffi::read_bool(r);
        return s;
      });
  expect_ok();
  EXPECT_EQ(summary.overwritten_paths.size(), 1u);
  // The note was saved before the restore, so there were no unsaved changes on disk to commit
  // first.
  EXPECT_FALSE(summary.auto_committed_dirty_files);
  EXPECT_EQ(read_all(note_), "wren one\n");
  // The window without unsaved edits shows the restored text.
  EXPECT_EQ(facade().get_document_state().content, "wren one\n");
}

TEST_F(FfiHistoryTest, RepairCallsAndRefusalsAreDeclaredErrors) {
  save("one\n");
  // Four zero bytes are the count of an empty list: no history directory is orphaned.
  EXPECT_EQ(hex(ok(wrenfold_core_fn_method_wrencore_list_orphaned_shadow_dirs(core(), &status_))), "00 00 00 00");

  // The text names no commit, and this has to come back as an error the operation declares, with
  // something to show, rather than as an unexpected failure.
  wrenfold_core_fn_method_wrencore_preview_workspace_restore(core(), buffer_of(root_), buffer_of("not-a-commit"),
                                                             &status_);
  EXPECT_FALSE(declared_error().empty());
  // The same holds for relinking a history that does not exist.
  wrenfold_core_fn_method_wrencore_relink_shadow_dir(core(), buffer_of("no-such-history"), buffer_of(root_),
                                                     &status_);
  EXPECT_FALSE(declared_error().empty());
}

// Follows one commit from the laptop's core to the phone's: export, a check that nothing newer is
// left to export, the description of the device, import, and finally forgetting the device.
TEST_F(FfiHistoryTest, HistoryTravelsToAnotherDevicesCore) {
  save("from the laptop\n");
  // Fixed values in the same form the core gives new identities, 32 and 16 lowercase hexadecimal
  // digits, so the results can be compared exactly.
  const history_pack::DeviceIdentity laptop{"0123456789abcdef0123456789abcdef", "Laptop", "00112233aabbccdd"};

  struct Exported {
    std::string pack, refs, device_id;
    bool reissued = false;
  };
  const auto exported = lifted<std::optional<Exported>>(
      wrenfold_core_fn_method_wrencore_export_history(core(), buffer_of(root_),
                                                      lowered(laptop, ffi::codec::write_DeviceIdentity),
                                                      lowered_optional(std::nullopt), &status_),
      [](ffi::Reader& r) {
        // The fields are read in wire order. The pack and the refs are read as bytes rather than
        // strings, since binary data need not be valid UTF-8.
        return ffi::read_optional<Exported>(r, [](ffi::Reader& r) {
          Exported e;
          e.pack = ffi::read_bytes(r);
          e.refs = ffi::read_bytes(r);
          e.device_id = ffi::read_string(r);
          e.reissued = ffi::read_bool(r);
          return e;
        });
      });
  expect_ok();
  // The test must stop here if nothing was exported, because the steps below all use the contents.
  ASSERT_TRUE(exported);
  EXPECT_EQ(exported->device_id, laptop.id);
  EXPECT_FALSE(exported->reissued);

  // Everything is exported once the refs just handed over are this device's own.
  auto newest = [&](const std::optional<std::string>& own_refs) {
    return ok(wrenfold_core_fn_method_wrencore_newest_unexported_commit_at(
        core(), buffer_of(root_),
        lowered(own_refs, [](ffi::Writer& w, const std::optional<std::string>& v) {
          // Writes the tag and, when refs are given, the length-prefixed bytes after it.
          ffi::write_optional(w, v, ffi::write_bytes);
        }),
        &status_));
  };
  // Without refs of its own the device has exported nothing yet, so a commit is reported. Only the
  // tag 01 is checked, as the rest depends on the commit. With the exported refs the answer is the
  // single byte 00.
  EXPECT_EQ(hex(newest(std::nullopt)).substr(0, 2), "01");
  EXPECT_EQ(hex(newest(exported->refs)), "00");

  // The Devices list reads a device's row from the refs it published.
  EXPECT_EQ(ok(wrenfold_core_fn_method_wrencore_describe_device(core(), lowered(exported->refs, ffi::write_bytes),
                                                                &status_)),
            wire(history_pack::describe_device(exported->refs), ffi::codec::write_DeviceSummary));
  EXPECT_EQ(history_pack::describe_device(exported->refs).device_id, laptop.id);
  // A lone brace cannot be read as refs, and the call must report that as a declared error.
  wrenfold_core_fn_method_wrencore_describe_device(core(), lowered(std::string("{"), ffi::write_bytes), &status_);
  EXPECT_FALSE(declared_error().empty());

  // The phone gets a data directory of its own, so the laptop's history can reach it only through
  // the import. The workspace path is the same for both.
  TempDir phone_data;
  uint64_t phone = wrenfold_core_fn_constructor_wrencore_new(buffer_of(phone_data.str()), &status_);
  // As with core(), each call uses up a reference, so phone itself is kept for the free at the
  // end.
  auto phone_call = [&] { return wrenfold_core_fn_clone_wrencore(phone, &status_); };
  const auto imported = ok(wrenfold_core_fn_method_wrencore_import_history(
      phone_call(), buffer_of(root_), lowered(exported->pack, ffi::write_bytes),
      lowered(exported->refs, ffi::write_bytes), &status_));
  ffi::Writer expected_start;
  ffi::write_string(expected_start, laptop.id);
  ffi::write_string(expected_start, "Laptop");
  // Only the head of the result is compared: 4 + 32 bytes for the id and 4 + 6 for "Laptop", 46 in
  // all.
  EXPECT_EQ(imported.substr(0, 4 + 32 + 4 + 6), take_bytes(expected_start.release()));

  // The laptop's folder reference on the phone is dropped; an unknown device drops nothing.
  EXPECT_EQ(wrenfold_core_fn_method_wrencore_forget_device(phone_call(), buffer_of(root_), buffer_of(laptop.id),
                                                           &status_),
            1u);
  // The same call repeated: the first one dropped the reference and returned 1, so now there is
  // none left and the result is 0 without an error.
  EXPECT_EQ(wrenfold_core_fn_method_wrencore_forget_device(phone_call(), buffer_of(root_), buffer_of(laptop.id),
                                                           &status_),
            0u);
  expect_ok();

  // Bytes that are neither a pack nor refs must be refused with a declared error, and the phone's
  // core can still be freed normally afterwards.
  wrenfold_core_fn_method_wrencore_import_history(phone_call(), buffer_of(root_), lowered(std::string("junk"), ffi::write_bytes),
                                                  lowered(std::string("junk"), ffi::write_bytes), &status_);
  EXPECT_FALSE(declared_error().empty());
  wrenfold_core_fn_free_wrencore(phone, &status_);
  expect_ok();
}

}  // namespace
}  // namespace wren::testing
