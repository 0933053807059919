// Image paste: the kind told from the first bytes (the SVG preamble walked as far as 1,024 bytes),
// names taken by exclusive create (two pastes in one second, from one window or two, keep both
// images, and nothing already there is overwritten), and the window's flow with its refusals.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <thread>

#include "image_paste/image_kind.hpp"
#include "image_paste/image_paste_model.hpp"
#include "image_paste/pasted_image_store.hpp"
#include "view_model_fixture.hpp"

namespace wren::app {
namespace {

using wren::testing::read_all;

// Exercises image paste in three layers: telling the kind from bytes, storing the bytes under a
// free name, and the model that joins both to an open note. The first two are called directly with
// byte strings and temporary folders. The model tests open a note through the shared fixture and
// use a fixed clock, so the file names can be predicted. Links the model emits gather in
// `inserted` and refusals in the fixture's `alerts`, so a flow test can check what reached the
// editor, what the user was told and what is on disk.
std::string byteString(std::initializer_list<unsigned char> list) { return std::string(list.begin(), list.end()); }

TEST(ImageKind, TheFirstBytesNameTheImage) {
  // The explicit length keeps the two NUL bytes at the end. Without it the string would stop after
  // six bytes and "WEBP" would start at offset 6 instead of 8.
  const std::string riff("RIFF\x24\x08\x00\x00", 8);
  const struct {
    const char* name;
    // A row given as a bare literal ends at its first NUL, so the GIF rows hold seven bytes, not
    // eight.
    std::string data;
    // Written without a dot; nullopt means the bytes are not accepted as an image.
    std::optional<std::string> extension;
  } cases[] = {
      {"PNG", byteString({0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A}), "png"},
      {"JPEG", byteString({0xFF, 0xD8, 0xFF, 0xE0}), "jpg"},
      {"GIF87a", "GIF87a\x01\x00", "gif"},
      {"GIF89a", "GIF89a\x01\x00", "gif"},
      {"WebP", riff + "WEBPVP8 ", "webp"},
      {"WebP of exactly 12 bytes", riff + "WEBP", "webp"},
      {"WAV is RIFF too", riff + "WAVEfmt ", std::nullopt},
      {"RIFF cut short", riff + "WEB", std::nullopt},
      {"PNG signature cut short", byteString({0x89, 0x50, 0x4E}), std::nullopt},
      {"GIF of another version", "GIF90a", std::nullopt},
      {"plain SVG", "<svg xmlns='http://www.w3.org/2000/svg'/>", "svg"},
      {"SVG behind BOM, declaration, comment and doctype",
       "\xEF\xBB\xBF \n<?xml version=\"1.0\"?>\n<!-- drawn by hand -->\n"
       "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" \"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd\">\n<svg/>",
       "svg"},
      {"a declaration without its end", "<?xml version=\"1.0\" <svg/>", std::nullopt},
      {"a comment without its end", "<!-- <svg/>", std::nullopt},
      {"the root after 1,024 bytes of preamble", "<!--" + std::string(1100, 'x') + "--><svg/>", std::nullopt},
      {"HTML", "<!DOCTYPE html><html></html>", std::nullopt},
      {"text", "just words", std::nullopt},
      {"nothing", "", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(imageFileExtension(c.data), c.extension) << c.name;
  }
}

TEST(PastedImageStore, NamesFollowTheSecondAndNeverOverwrite) {
  wren::testing::TempDir dir;
  const auto folder = dir.path() / "notes" / "assets";
  // The folder does not exist yet, nor does its parent, so the first store has to create both.
  EXPECT_EQ(storePastedImage(folder, "png", "first", 1700000000), "pasted-1700000000.png");
  EXPECT_EQ(storePastedImage(folder, "png", "second", 1700000000), "pasted-1700000000-2.png");
  // A name is taken together with its extension, so a GIF in the same second still gets the plain
  // name.
  EXPECT_EQ(storePastedImage(folder, "gif", "other kind", 1700000000), "pasted-1700000000.gif");
  EXPECT_EQ(read_all((folder / "pasted-1700000000.png").string()), "first");
  EXPECT_EQ(read_all((folder / "pasted-1700000000-2.png").string()), "second");

  // With the two writes below, this takes pasted-5.png and the numbers 2 to 99, which leaves no
  // numbered name free for second 5.
  for (int n = 3; n <= 99; ++n) dir.write("notes/assets/pasted-5-" + std::to_string(n) + ".png", "taken");
  dir.write("notes/assets/pasted-5.png", "taken");
  dir.write("notes/assets/pasted-5-2.png", "taken");
  const std::string name = storePastedImage(folder, "png", "late", 5);
  ASSERT_TRUE(name.starts_with("pasted-5-") && name.ends_with(".png")) << name;
  // The prefix has 9 characters, a UUID 36 and ".png" 4, so 49 in all; a numbered name such as
  // pasted-5-99.png has 15.
  EXPECT_EQ(name.size(), std::string("pasted-5-").size() + 36 + 4) << "a UUID after the 99 numbered names";
  EXPECT_EQ(read_all((folder / name).string()), "late");
  EXPECT_EQ(read_all((folder / "pasted-5-99.png").string()), "taken");
}

TEST(PastedImageStore, WindowsPastingInOneSecondKeepEveryImage) {
  wren::testing::TempDir dir;
  const auto folder = dir.path() / "assets";
  constexpr int kWindows = 8;
  std::vector<std::string> names(kWindows);
  std::vector<std::thread> windows;
  for (int i = 0; i < kWindows; ++i) {
    // `i` is captured by value because the loop goes on changing it. Each thread writes its own
    // element of a vector sized beforehand, so the names need no lock. The folder is missing at
    // the start, so the threads also race to create it.
    windows.emplace_back([&, i] { names[i] = storePastedImage(folder, "png", "image " + std::to_string(i), 42); });
  }
  for (auto& window : windows) window.join();
  // The set folds equal names together, so eight entries mean that no two threads were given the
  // same name.
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), size_t{kWindows});
  // Distinct names are not enough: each returned name must also lead to the bytes its own thread
  // stored.
  for (int i = 0; i < kWindows; ++i) EXPECT_EQ(read_all((folder / names[i]).string()), "image " + std::to_string(i));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), kWindows) << "no temporary file left";
}

class ImagePasteTest : public ::testing::Test, public testing::ViewModelFixture {
 protected:
  // The paste model works on `model` by reference, so the caller keeps that alive. The clock
  // stands still, which puts repeated pastes in the same second.
  std::unique_ptr<ImagePasteModel> makePaste(EditorViewModel& model) {
    auto paste = std::make_unique<ImagePasteModel>(model, [] { return int64_t{1700000000}; });
    // The two parts of the link are joined with a bar so that one string shows where the split
    // falls; an image link is expected to have an empty suffix.
    paste->insert.connect([this](const std::string& prefix, const std::string& suffix) {
      inserted.push_back(prefix + "|" + suffix);
    });
    return paste;
  }
  std::vector<std::string> inserted;
  // The signature alone is enough here, since the kind is told from the first bytes and the image
  // is not decoded.
  const std::string png = byteString({0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A});
};

TEST_F(ImagePasteTest, AnImageLandsInTheAssetsFolderBesideTheNoteAndItsLinkAtTheCursor) {
  const std::string note = notes.write("trip/notes.md", "# Trip");
  auto model = makeModel();
  model->openPath(note);
  settle();
  auto paste = makePaste(*model);
  // Both pastes fall in the clock's one second, so the second takes the name ending in -2 and its
  // link must follow.
  EXPECT_TRUE(paste->pasteImage(png));
  EXPECT_TRUE(paste->pasteImage(png));
  EXPECT_EQ(inserted, (std::vector<std::string>{"![](assets/pasted-1700000000.png)|",
                                                "![](assets/pasted-1700000000-2.png)|"}));
  EXPECT_EQ(read_all(notes.str() + "/trip/assets/pasted-1700000000.png"), png);
  EXPECT_TRUE(alerts.empty());
}

TEST_F(ImagePasteTest, RefusalsSayWhyAndWriteNothing) {
  auto untitled = makeModel();
  // The document has text but no path, so there is no folder to put an image beside.
  untitled->editorTextDidChange("not saved yet");
  makePaste(*untitled)->pasteImage(png);

  const std::string note = notes.write("n.md", "text");
  auto model = makeModel();
  model->openPath(note);
  settle();
  auto paste = makePaste(*model);
  // A WAV file shares its first four bytes with WebP, so this is refused for its kind. The length
  // of 16 keeps the NUL bytes inside.
  paste->pasteImage(std::string("RIFF\x24\x08\x00\x00WAVEfmt ", 16));
  std::string huge = png;
  // One byte over the limit, behind a valid PNG start, so the size is the reason for the refusal
  // and not the kind.
  huge.resize(kLargestPastedImage + 1, '\0');
  paste->pasteImage(huge);
  paste->clipboardUnreadable("The clipboard's owner went away.");

  EXPECT_EQ(alerts, (std::vector<std::string>{
                        "Save First: Save the document before pasting images.",
                        "Image Paste Failed: Wrenfold can paste PNG, JPEG, GIF, WebP and SVG images.",
                        "Image Paste Failed: The image is larger than 64 MB, the most Wrenfold pastes.",
                        "Image Paste Failed: The clipboard's owner went away.",
                    }));
  EXPECT_TRUE(inserted.empty());
  EXPECT_FALSE(std::filesystem::exists(notes.path() / "assets"));
}

TEST_F(ImagePasteTest, AnAssetsFolderThatCannotBeMadeRaisesTheError) {
  const std::string note = notes.write("n.md", "text");
  // A regular file already holds the name, so a directory of that name cannot be created.
  notes.write("assets", "a file where the folder would go");
  auto model = makeModel();
  model->openPath(note);
  settle();
  EXPECT_FALSE(makePaste(*model)->pasteImage(png));
  ASSERT_EQ(alerts.size(), 1u);
  // Just the start is compared; the rest of the message is left open and shown if the check fails.
  EXPECT_TRUE(alerts[0].starts_with("Image Paste Failed: create the assets folder")) << alerts[0];
  EXPECT_TRUE(inserted.empty());
}

}  // namespace
}  // namespace wren::app
