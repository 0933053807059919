// The PDF of a real preview: a note with a heading, math, a Mermaid diagram and an image beside it
// printed off screen, read back with pdftotext.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "export/gtk/pdf_exporter.hpp"
#include "shell/app_model.hpp"
#include "support/manual_scheduler.hpp"
#include "support/web_resources.hpp"
#include "temp_dir.hpp"
#include "webkit_support.hpp"

namespace wren::app {
namespace {


constexpr const char* kNote = R"(# Quarterly Heading

Inline math: $a^2 + b^2 = c^2$.

```mermaid
graph TD
  Draft[Draft a note] --> Publish[Publish it]
```

![dot](assets/dot.svg)
)";

std::string pdfText(const std::filesystem::path& pdf) {
  std::string text;
  const std::string command = "pdftotext -layout '" + pdf.string() + "' -";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return text;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
  pclose(pipe);
  return text;
}

TEST(PdfExportGui, TheRenderedPreviewBecomesAPdfHoldingItsHeadingMathAndDiagramLabels) {
  testing::startGtk();
  ASSERT_TRUE(webResourcesDirectory());
  wren::testing::TempDir data, notes;
  notes.write("assets/dot.svg", "<svg xmlns='http://www.w3.org/2000/svg' width='4' height='4'/>");
  AppModel app(data.str());
  const std::string body = app.core()->renderPreviewBody(kNote, wrenfold_core::DocumentKind::markdown);
  // The fallback's clock never moves: the PDF can only come from the page's own render, however
  // long a busy machine takes to get there.
  ManualScheduler clock;
  std::optional<PdfResult> result;
  PdfExporter exporter({body, 15, notes.path()}, clock, [&](PdfResult r) { result = std::move(r); });
  ASSERT_TRUE(testing::spinUntil([&] { return result.has_value(); }, testing::kWebPageLimit));
  ASSERT_TRUE(result->ok()) << result->error;
  ASSERT_TRUE(result->bytes.starts_with("%PDF")) << result->bytes.substr(0, 20);

  const std::string pdf = notes.write("Export.pdf", result->bytes);
  const std::string text = pdfText(pdf);
  EXPECT_NE(text.find("Quarterly Heading"), std::string::npos) << text;
  EXPECT_NE(text.find("Draft a note"), std::string::npos) << "the Mermaid label\n" << text;
  EXPECT_NE(text.find("Publish it"), std::string::npos) << text;
  EXPECT_EQ(text.find("-->"), std::string::npos) << "the diagram is drawn, not left as source\n" << text;
  // KaTeX sets each symbol on its own: the letters of the formula arrive, not its source.
  EXPECT_EQ(text.find("$a^2"), std::string::npos) << "the math is rendered, not left as source\n" << text;
  EXPECT_NE(text.find("Inline math"), std::string::npos) << text;
}

}  // namespace
}  // namespace wren::app
