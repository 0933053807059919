// Entry points through the header: the results the export layer composes itself, free
// functions, and the facade's default session.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "ffi/frame.hpp"
#include "ffi_core_fixture.hpp"

namespace wren::testing {
namespace {

using EntryPointsTest = FfiCoreTest;

// Rows of the table differ in one or two inputs to separate their effects. With the first input at
// 0 the other three change nothing, as the last row shows. With only the first at 1, set_up is the
// one flag raised, and it drops again in the rows that raise folder or git_remote.
TEST_F(EntryPointsTest, SyncAffordances) {
  struct Case {
    int8_t w, s, l, r;
    sync::SyncAffordances expected;
  };
  const std::vector<Case> cases = {
      {0, 0, 0, 0, {false, false, false}}, {1, 0, 0, 0, {false, false, true}},
      {1, 0, 0, 1, {false, true, false}},  {1, 0, 1, 0, {true, false, false}},
      {1, 1, 1, 1, {true, true, false}},   {0, 1, 1, 1, {false, false, false}},
  };
  for (const auto& c : cases) {
    CoreBuffer bytes = wrenfold_core_fn_method_wrencore_resolve_sync_affordances(core(), c.w, c.s, c.l, c.r, &status_);
    // A failed call has no flags to read, so the test stops here before it lifts the buffer.
    ASSERT_EQ(status_.code, 0);
    // The three flags, in the order folder, git_remote, set_up.
    EXPECT_EQ(bytes.len, 3u);
    // The braces matter: a braced list is evaluated from left to right, so the three reads consume
    // the bytes in wire order. Ordinary function arguments would give no such guarantee.
    EXPECT_EQ((lifted<std::array<bool, 3>>(bytes, [](ffi::Reader& r) {
                return std::array<bool, 3>{ffi::read_bool(r), ffi::read_bool(r), ffi::read_bool(r)};
              })),
              (std::array<bool, 3>{c.expected.folder, c.expected.git_remote, c.expected.set_up}));
  }
  // A Boolean crosses as one byte that must be 0 or 1. The 2 in second place is refused, and the
  // message names that argument.
  wrenfold_core_fn_method_wrencore_resolve_sync_affordances(core(), 1, 2, 0, 0, &status_);
  EXPECT_EQ(take_error(status_), "Failed to convert arg 'folder_sharing_enabled':\nunexpected byte for Boolean");
}

TEST_F(EntryPointsTest, SyncWording) {
  auto conflicted = [&](uint32_t count) {
    return take_bytes(wrenfold_core_fn_method_wrencore_describe_conflicted_copies(core(), count, &status_));
  };
  // Only a count of 1 takes the singular "file was"; 0 goes with the plural, like 2.
  EXPECT_EQ(conflicted(1), "1 file was changed on two devices \u2014 both versions kept");
  EXPECT_EQ(conflicted(0), "0 files were changed on two devices \u2014 both versions kept");
  EXPECT_EQ(conflicted(2), "2 files were changed on two devices \u2014 both versions kept");

  // status_line, then banner: both optional strings.
  const std::string quiet = take_bytes(
      wrenfold_core_fn_method_wrencore_describe_sync_failure(core(), buffer_of("No network"), 0, &status_));
  // Read as two optionals: 01 marks the status line as present, 00 00 00 0A is its length of ten
  // bytes, and the closing 00 is the absent banner.
  EXPECT_EQ(hex(quiet), "01 00 00 00 0A " + hex("No network") + " 00");
  const std::string loud = take_bytes(
      wrenfold_core_fn_method_wrencore_describe_sync_failure(core(), buffer_of("No network"), 1, &status_));
  // With the last argument at 1 the banner is present too and repeats the same ten bytes of text.
  EXPECT_EQ(hex(loud), "01 00 00 00 0A " + hex("No network") + " 01 00 00 00 0A " + hex("No network"));
  EXPECT_EQ(status_.code, 0);
}

TEST_F(EntryPointsTest, NewDeviceIdentities) {
  auto identity = [&] {
    return lifted<history_pack::DeviceIdentity>(
        wrenfold_core_fn_method_wrencore_new_device_identity(core(), buffer_of("Laptop"), &status_),
        [](ffi::Reader& r) {
          // The three strings must be read in the order they were written. All have the same type,
          // so a swap would still compile and show up only in the label and length checks below.
          history_pack::DeviceIdentity id;
          id.id = ffi::read_string(r);
          id.label = ffi::read_string(r);
          id.instance_nonce = ffi::read_string(r);
          return id;
        });
  };
  // Two separate calls with the same label, so whatever differs between the results was made by
  // the core and not taken from the argument.
  auto first = identity(), second = identity();
  EXPECT_EQ(first.label, "Laptop");
  EXPECT_EQ(first.id.size(), 32u);
  EXPECT_EQ(first.instance_nonce.size(), 16u);
  // npos means that no character falls outside the set, so the id is entirely lowercase
  // hexadecimal. Its 32 digits stand for 16 bytes, and the 16 digits of the nonce for 8.
  EXPECT_EQ(first.id.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(first.instance_nonce.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(first.id, second.id);
  EXPECT_NE(first.instance_nonce, second.instance_nonce);
}

TEST_F(EntryPointsTest, DocumentKindOfTheDefaultSessionIsFourBytes) {
  // The kind crosses as a bare four-byte number without a tag or length. It reads 1 before a file
  // has been opened and 2 once the default session holds the SVG.
  EXPECT_EQ(hex(take_bytes(wrenfold_core_fn_method_wrencore_get_document_kind(core(), &status_))), "00 00 00 01");
  const std::string svg = data_.write("picture.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>");
  wrenfold_core_fn_method_wrencore_open_file(core(), buffer_of(svg), &status_);
  ASSERT_EQ(status_.code, 0);
  EXPECT_EQ(hex(take_bytes(wrenfold_core_fn_method_wrencore_get_document_kind(core(), &status_))), "00 00 00 02");
}

TEST_F(EntryPointsTest, CancelSetsTheDefaultSessionsFlag) {
  // The handle is turned back into its block so that the test can watch the very flag the call
  // should set. It is checked to be false first, so the later true can only come from the cancel
  // call.
  auto* block = ffi::block_of<WrenCore>(core_);
  const auto& flag = block->object->default_session()->cancel_flag;
  EXPECT_FALSE(flag->load());
  wrenfold_core_fn_method_wrencore_cancel_assistant_stream(core(), &status_);
  EXPECT_EQ(status_.code, 0);
  EXPECT_TRUE(flag->load());
}

TEST_F(EntryPointsTest, SessionIdsAreStableAndDistinct) {
  uint64_t a = wrenfold_core_fn_method_wrencore_new_session(core(), &status_);
  uint64_t b = wrenfold_core_fn_method_wrencore_new_session(core(), &status_);
  // The id call uses up the handle it is given, so a clone is passed. The references in a and b
  // remain for the two frees at the end.
  auto id = [&](uint64_t s) {
    return wrenfold_core_fn_method_documentsession_id(wrenfold_core_fn_clone_documentsession(s, &status_), &status_);
  };
  EXPECT_EQ(id(a), id(a));
  EXPECT_NE(id(a), id(b));
  wrenfold_core_fn_free_documentsession(a, &status_);
  wrenfold_core_fn_free_documentsession(b, &status_);
  EXPECT_EQ(status_.code, 0);
}

TEST_F(EntryPointsTest, ThemeShareStringThatDoesNotReadIsADeclaredError) {
  CoreBuffer tokens = wrenfold_core_fn_func_theme_from_share_string(buffer_of("not a theme"), buffer_of("Mine"), &status_);
  // A failed call returns the zero buffer, so there are no tokens to release; the details are in
  // the status.
  EXPECT_EQ(tokens.data, nullptr);
  EXPECT_EQ(status_.code, 1);
  const std::string error = take_error(status_);
  // Eight bytes are the least such an error can have: four for the variant number and four for the
  // length of its message.
  ASSERT_GE(error.size(), 8u);
  EXPECT_EQ(hex(error.substr(0, 4)), "00 00 00 03");  // Generic, with the sentence for the user
}

// Each row compares the lowered result byte for byte. With nothing added the result is absent,
// whatever the other inputs. On a first population with 3 added it is 1.0. Otherwise a low value
// is raised to 0.3, as 0.05 is, a higher one such as 0.7 is kept, and NaN also ends up at 0.3.
TEST(FreeFunctionsTest, NextAlpha) {
  struct Case {
    double current;
    int8_t first;
    uint32_t added;
    std::string expected;  // the lowered optional f64
  };
  // Builds the expected bytes of a present value: the tag 1, then the eight bytes of the double.
  // An absent value is the single byte 00.
  auto some = [](double v) {
    ffi::Writer w;
    w.put_u8(1);
    ffi::write_f64(w, v);
    return hex(take_bytes(w.release()));
  };
  const std::vector<Case> cases = {
      {0.05, 0, 3, some(0.3)}, {0.7, 0, 3, some(0.7)}, {0.05, 1, 3, some(1.0)},
      {0.05, 1, 0, "00"},      {0.7, 0, 0, "00"},      {std::nan(""), 0, 1, some(0.3)},
  };
  for (const auto& c : cases) {
    CallStatus status = fresh_status();
    EXPECT_EQ(hex(take_bytes(wrenfold_core_fn_func_graph_layout_next_alpha(c.current, c.first, c.added, &status))),
              c.expected);
    EXPECT_EQ(status.code, 0);
  }
}

TEST(FreeFunctionsTest, DefaultParamsPassTheCanvasThrough) {
  CallStatus status = fresh_status();
  // The canvas width is negative on purpose of the check: it must come back as -800, neither
  // clamped nor made positive. The last argument is a single zero byte, the tag of an absent node
  // id, and it is built with a count because the literal "\0" would be taken as an empty string.
  auto params = lifted<graph_layout::LayoutParams>(
      wrenfold_core_fn_func_graph_layout_default_params(-800, 600, 1.0, buffer_of(std::string(1, '\0')), &status),
      [](ffi::Reader& r) {
        graph_layout::LayoutParams p;
        p.canvas_width = ffi::read_f64(r);
        p.canvas_height = ffi::read_f64(r);
        p.alpha = ffi::read_f64(r);
        p.dragged_node_id = ffi::read_optional<std::string>(r, ffi::read_string);
        // The seven remaining doubles are read through pointers to their fields, so the order of
        // this list has to match the wire order.
        for (double* field : {&p.repulsion_threshold, &p.repulsion_strength, &p.edge_length, &p.edge_strength,
                              &p.center_gravity, &p.friction, &p.max_speed}) {
          *field = ffi::read_f64(r);
        }
        return p;
      });
  // Only the three passed values are set here. The other fields keep the defaults of LayoutParams,
  // so the comparison also checks that the call returns those defaults and no dragged node.
  graph_layout::LayoutParams expected;
  expected.canvas_width = -800;
  expected.canvas_height = 600;
  expected.alpha = 1.0;
  EXPECT_EQ(params, expected);
}

}  // namespace
}  // namespace wren::testing
