// PDF export without a web view: the one-shot capture (the page ready to print or the 5 s fallback,
// whichever comes first; a load failure told once) and the window's export (the preview body and
// the note's folder handed on, one export at a time, a chooser only for real data, the write
// replacing the file whole and failing with an alert).
#include <gtest/gtest.h>

#include <filesystem>

#include "export/pdf_capture.hpp"
#include "export/pdf_export_model.hpp"
#include "view_model_fixture.hpp"

namespace wren::app {
namespace {

using namespace std::chrono_literals;
using wren::testing::read_all;

// Requests are answered inside the callback itself, so a result arrives before the call that
// triggered it returns. The lambdas hold this, so a probe has to stay where it was built.
struct CaptureProbe {
  ManualScheduler clock;
  int pdfsAsked = 0;
  std::vector<PdfResult> results;
  // Declared last so that it is built after the clock, counter and results its callbacks use, and
  // destroyed before them. It is held by pointer so that a case can release it early.
  std::unique_ptr<PdfCapture> capture = std::make_unique<PdfCapture>(
      clock,
      [this](PdfDone done) {
        ++pdfsAsked;
        done({"%PDF-1.5", {}});
      },
      [this](PdfResult result) { results.push_back(result); });
  // The load ends at clock time 0, so the fallback is already running when a case starts and falls
  // due at 5 s.
  CaptureProbe() { capture->pageLoaded(); }
};

// Requests and answers are counted apart because they can differ: a load failure gives one answer
// without a PDF ever being asked for.
TEST(PdfCapture, ThePdfIsAskedForOnceByWhicheverTriggerComesFirst) {
  struct Case {
    const char* name;
    std::function<void(CaptureProbe&)> events;
    int pdfsAsked;
    size_t answers;  // results the export's receiver heard
  };
  const Case cases[] = {
      {"ready, then the fallback",
       [](CaptureProbe& p) {
         p.capture->pageReady();
         EXPECT_EQ(p.pdfsAsked, 1) << "asked at once, not at the fallback";
         // Going past the 5 s mark shows the fallback no longer fires; if it did, the count would
         // be 2.
         p.clock.advance(6s);
       },
       1, 1},
      {"ready twice",
       [](CaptureProbe& p) {
         p.capture->pageReady();
         p.capture->pageReady();
       },
       1, 1},
      {"the fallback, then ready",
       [](CaptureProbe& p) {
         p.clock.advance(5s);
         p.capture->pageReady();
       },
       1, 1},
      {"not ready yet, just before the fallback", [](CaptureProbe& p) { p.clock.advance(4999ms); }, 0, 0},
      {"no line at all: the fallback at 5 s", [](CaptureProbe& p) { p.clock.advance(5s); }, 1, 1},
      {"a second load does not push the fallback back",
       [](CaptureProbe& p) {
         p.clock.advance(3s);
         p.capture->pageLoaded();
         // 3 s + 2 s reaches 5 s from the first load. Had the second load restarted the wait, the
         // fallback would be due at 8 s and nothing would be asked here.
         p.clock.advance(2s);
       },
       1, 1},
      {"a load failure, then both triggers",
       [](CaptureProbe& p) {
         p.capture->loadFailed("Could not connect");
         p.capture->pageReady();
         p.clock.advance(6s);
       },
       0, 1},
      {"released before the fallback",
       [](CaptureProbe& p) {
         // The clock outlives the capture, so a fallback left behind would still run when the
         // clock moves on.
         p.capture.reset();
         p.clock.advance(6s);
       },
       0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CaptureProbe probe;
    c.events(probe);
    EXPECT_EQ(probe.pdfsAsked, c.pdfsAsked);
    EXPECT_EQ(probe.results.size(), c.answers);
  }
}

TEST(PdfCapture, TheFallbackCountsFromTheEndOfTheLoad) {
  ManualScheduler clock;
  int pdfsAsked = 0;
  // The request is counted but never answered, so only the timing of the asking is tested.
  PdfCapture capture(clock, [&](PdfDone) { ++pdfsAsked; }, [](PdfResult) {});
  // Four times the fallback's delay, yet nothing is due because the load has not been reported as
  // ended.
  clock.advance(20s);
  EXPECT_EQ(pdfsAsked, 0) << "a page still loading is not printed";
  capture.pageLoaded();
  clock.advance(4s);
  EXPECT_EQ(pdfsAsked, 0);
  clock.advance(1s);
  EXPECT_EQ(pdfsAsked, 1);
}

TEST(PdfCapture, ALoadFailureIsToldOnceWithItsMessage) {
  CaptureProbe probe;
  probe.capture->loadFailed("Could not connect");
  probe.capture->loadFailed("again");
  ASSERT_EQ(probe.results.size(), 1u);
  EXPECT_EQ(probe.results[0].error, "Could not connect");
  EXPECT_FALSE(probe.capture->pdfRequested());
}

// A renderer that records each page and answers when the test says so.
struct FakeRenderer {
  // Counts itself in and out through a reference to the fake's own counter, so the fake must
  // outlive each rendering it hands out.
  struct Rendering : PdfRendering {
    explicit Rendering(int& alive) : alive(alive) { ++alive; }
    ~Rendering() override { --alive; }
    int& alive;
  };
  std::vector<PdfPage> pages;
  std::vector<PdfDone> answers;
  int alive = 0;
  // The answer is stored, not called, so an export stays under way until the test calls it. Each
  // request adds to both lists, so answers[i] belongs to pages[i]. The returned function holds
  // this and must not outlive the fake.
  PdfRenderer renderer() {
    return [this](const PdfPage& page, PdfDone done) {
      pages.push_back(page);
      answers.push_back(std::move(done));
      return std::make_unique<Rendering>(alive);
    };
  }
};

class PdfExportTest : public ::testing::Test, public testing::ViewModelFixture {
 protected:
  std::shared_ptr<PdfExportModel> makeExport(EditorViewModel& model) {
    auto pdf = PdfExportModel::create(model, main, fake.renderer());
    pdf->ready.connect([this] { ++readyCount; });
    return pdf;
  }
  // A window whose preview shows its text, so that an export starts at once.
  std::shared_ptr<EditorViewModel> makeRenderedModel() {
    auto model = makeModel();
    bool current = false;
    model->whenPreviewCurrent([&] { current = true; });
    // EXPECT rather than ASSERT, since ASSERT returns without a value and cannot be used in a
    // function that returns one.
    EXPECT_TRUE(testing::drainUntil(main, [&] { return current; }));
    return model;
  }
  FakeRenderer fake;
  int readyCount = 0;
};

TEST_F(PdfExportTest, ThePreviewOnScreenAndTheNotesFolderAreRenderedOnceAtATime) {
  const std::string note = notes.write("sub/note.md", "# Heading");
  auto model = makeModel();
  model->openPath(note);
  settle();
  model->renderPreviewNow();
  settle();
  ASSERT_TRUE(testing::drainUntil(main, [&] { return model->previewHtml() == "<p># Heading</p>"; }));
  auto pdf = makeExport(*model);
  pdf->exportPdf();
  pdf->exportPdf();
  ASSERT_EQ(fake.pages.size(), 1u) << "a preview of the text on screen is exported at once; a second trigger "
                                      "during an export does nothing";
  EXPECT_EQ(fake.pages[0].bodyHtml, model->previewHtml());
  EXPECT_EQ(fake.pages[0].fontSize, model->appearance().fontSize());
  EXPECT_EQ(fake.pages[0].documentDirectory, std::filesystem::path(note).parent_path());
  EXPECT_TRUE(pdf->exporting());

  fake.answers[0]({"%PDF-1.7 bytes", {}});
  EXPECT_EQ(readyCount, 1);
  EXPECT_EQ(pdf->pendingPdfData(), "%PDF-1.7 bytes");
  EXPECT_FALSE(pdf->exporting());
  // The export is already over before this drain, but the rendering is only expected to be gone
  // after it, so it need not be destroyed from inside its own callback.
  main.drain();
  EXPECT_EQ(fake.alive, 0) << "the rendering is released once it has answered";

  pdf->exportPdf();
  EXPECT_EQ(fake.pages.size(), 2u) << "a new export after the first one finished";
  EXPECT_TRUE(alerts.empty());
}

TEST_F(PdfExportTest, AnUntitledNoteHasNoBaseFolderAndAnSvgDocumentIsNotExported) {
  auto untitled = makeModel();
  untitled->editorTextDidChange("text");
  auto untitledExport = makeExport(*untitled);
  untitledExport->exportPdf();
  // The typed text has no preview yet, so the page arrives only after the main queue has run.
  ASSERT_TRUE(testing::drainUntil(main, [&] { return fake.pages.size() == 1; }));
  EXPECT_FALSE(fake.pages[0].documentDirectory);

  const std::string svg = notes.write("drawing.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"></svg>");
  auto drawing = makeModel();
  drawing->openPath(svg);
  settle();
  ASSERT_EQ(drawing->documentKind(), wrenfold_core::DocumentKind::svg);
  makeExport(*drawing)->exportPdf();
  // Still the untitled note's page; the drawing added none.
  EXPECT_EQ(fake.pages.size(), 1u);
}

// Keys typed just before the export, and while it waits, are in the PDF: the body handed on is a
// render of the text on screen, never the older one the preview still showed.
TEST_F(PdfExportTest, TheExportWaitsForAPreviewOfTheTextOnScreen) {
  const std::string note = notes.write("note.md", "old");
  auto model = makeModel();
  model->openPath(note);
  settle();
  ASSERT_TRUE(testing::drainUntil(main, [&] { return model->previewHtml() == "<p>old</p>"; }));
  auto pdf = makeExport(*model);

  model->editorTextDidChange("typed");
  pdf->exportPdf();
  EXPECT_TRUE(fake.pages.empty()) << "the preview still shows the older text";
  EXPECT_TRUE(pdf->exporting());
  // The text changes while the export is waiting, so a body fixed when the export was asked for
  // would read "typed" and fail below.
  model->editorTextDidChange("typed more");
  pdf->exportPdf();
  // The test never advances the clock, so the render has to come from the export asking for it,
  // not from a typing delay running out. The second trigger must add no page of its own.
  ASSERT_TRUE(testing::drainUntil(main, [&] { return !fake.pages.empty(); })) << "no render waited on the clock";
  ASSERT_EQ(fake.pages.size(), 1u);
  EXPECT_EQ(fake.pages[0].bodyHtml, "<p>typed more</p>");
  EXPECT_EQ(model->previewHtml(), "<p>typed more</p>") << "the window's preview is the one exported";
}

TEST_F(PdfExportTest, FailuresAndEmptyDataRaiseAnAlertAndOfferNoChooser) {
  auto model = makeRenderedModel();
  auto pdf = makeExport(*model);
  pdf->exportPdf();
  fake.answers[0]({{}, "Printing failed: no space left"});
  // This works only because the failure ended the first export; otherwise there would be no
  // answers[1] to call.
  pdf->exportPdf();
  // No bytes and no error either: the model has to supply its own message, the second one expected
  // below.
  fake.answers[1]({{}, {}});
  EXPECT_EQ(readyCount, 0);
  EXPECT_FALSE(pdf->pendingPdfData());
  EXPECT_EQ(alerts, (std::vector<std::string>{"PDF Export Failed: Printing failed: no space left",
                                              "PDF Export Failed: The preview could not be turned into a PDF."}));
  EXPECT_FALSE(pdf->save(notes.str() + "/out.pdf")) << "nothing to write";
  EXPECT_FALSE(std::filesystem::exists(notes.path() / "out.pdf"));
}

TEST_F(PdfExportTest, AnAnswerThatComesAtOnceStillEndsTheExport) {
  auto model = makeRenderedModel();
  auto pdf = PdfExportModel::create(*model, main,
                                    [](const PdfPage&, PdfDone done) -> std::unique_ptr<PdfRendering> {
                                      done({{}, "Could not connect"});
                                      return std::make_unique<PdfRendering>();
                                    });
  pdf->exportPdf();
  EXPECT_FALSE(pdf->exporting());
  EXPECT_EQ(alerts, (std::vector<std::string>{"PDF Export Failed: Could not connect"}));
}

TEST_F(PdfExportTest, AnAnswerAfterTheWindowClosedDoesNothing) {
  auto model = makeRenderedModel();
  auto pdf = makeExport(*model);
  pdf->exportPdf();
  // A copy taken before the model goes, called once the test has let go of it: the late answer
  // must neither signal ready nor raise an alert.
  PdfDone answer = fake.answers[0];
  pdf.reset();
  answer({"%PDF", {}});
  EXPECT_EQ(readyCount, 0);
  EXPECT_TRUE(alerts.empty());
}

TEST_F(PdfExportTest, SavingReplacesTheChosenFileWholeAndAFailedWriteRaisesAnAlert) {
  auto model = makeRenderedModel();
  auto pdf = makeExport(*model);
  pdf->exportPdf();
  fake.answers[0]({"%PDF-1.7 new", {}});
  // Longer than the 12 new bytes, so writing over it without cutting it short would leave a tail
  // of old text and fail the comparison.
  const std::string out = notes.write("Export.pdf", "an older and much longer file than the new one");
  EXPECT_TRUE(pdf->save(out));
  EXPECT_EQ(read_all(out), "%PDF-1.7 new");
  // The note is untitled and has no file, so the PDF is the folder's one entry; a leftover
  // temporary file would make it 2.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(notes.path()), {}), 1) << "nothing left beside it";

  EXPECT_FALSE(pdf->save(notes.str() + "/no such folder/Export.pdf"));
  ASSERT_EQ(alerts.size(), 1u);
  // A failed write has its own prefix, unlike the "PDF Export Failed: " of a failed rendering.
  EXPECT_TRUE(alerts[0].starts_with("Export Failed: ")) << alerts[0];
}

}  // namespace
}  // namespace wren::app
