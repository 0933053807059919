/*
 * Pins down how svg blocks are validated and rendered, comparing exact strings, so a change to a
 * message or to the produced markup shows up here. Two helpers unpack the variant that validate
 * returns: one for sources that should pass, one that turns the outcome into a short string. The
 * tests go from size limit and rejection reasons through accepted text and titles to the data URL,
 * upload name and final HTML.
 */
#include "svg_block.hpp"

#include <gtest/gtest.h>

namespace wren::svg_block {
namespace {

const std::string ns = "xmlns=\"http://www.w3.org/2000/svg\"";

// A rejection is recorded as a non-fatal failure and an empty ValidSvg comes back, so the calling
// test runs on and reports its other mismatches too.
ValidSvg valid(std::string_view source) {
  auto result = validate(source);
  if (auto* r = std::get_if<SvgRejection>(&result)) ADD_FAILURE() << "rejected: " << r->reason;
  return std::holds_alternative<ValidSvg>(result) ? std::get<ValidSvg>(result) : ValidSvg{};
}

// Folds the three outcomes into one string, so a case that unexpectedly passes shows as VALID in
// the failure output.
std::string reason(std::string_view source) {
  auto result = validate(source);
  if (auto* r = std::get_if<SvgRejection>(&result)) return r->kind == SvgRejection::Kind::TooLarge ? "TOO LARGE" : r->reason;
  return "VALID";
}

TEST(SvgValidate, SizeLimitCountsUntrimmedBytes) {
  const std::string root = "<svg " + ns + "></svg>";
  // Padded with spaces to exactly MAX_SVG_BYTES, the source passes and its text is the trimmed
  // root. One more space is too large, although the trimmed text would still fit.
  std::string exact = root + std::string(MAX_SVG_BYTES - root.size(), ' ');
  EXPECT_EQ(valid(exact).text, root);
  exact += ' ';
  // This has to be an ASSERT: if the source were accepted, std::get on the next line would throw.
  ASSERT_EQ(reason(exact), "TOO LARGE");
  EXPECT_EQ(rejection_message(std::get<SvgRejection>(validate(exact))),
            "This svg block is over 1 MB, so it's shown as code.");
  EXPECT_EQ(reason(std::string(MAX_SVG_BYTES + 1, 'x')), "TOO LARGE");
}

TEST(SvgValidate, Reasons) {
  struct Case {
    const char* source;
    const char* reason;
  };
  // Byte positions count from zero and point at the start of the offending tag. In <svg><g></svg>
  // the first two tags take bytes 0 to 7, so the wrong end tag is at 8; in <svg></svg></svg> the
  // extra one is at 5 + 6 = 11.
  const Case cases[] = {
      {"hello <svg></svg>", "it doesn't start with <svg."},
      {"<SVG></SVG>", "it doesn't start with <svg."},
      {"<svg></svg><svg></svg>", "there is more than one top-level element."},
      {"<svg/>\n<g/>", "there is more than one top-level element."},
      {"<!-- x --><svgx></svgx>", "the top-level element is <svgx>, not <svg>."},
      {"<?xml version=\"1.0\"?><svg:svg></svg:svg>", "the top-level element is <svg:svg>, not <svg>."},
      {"<svg xmlns=\"http://example.com/\"></svg>", "xmlns must be http://www.w3.org/2000/svg."},
      {"<svg></svg> tail", "there is text outside the <svg> element."},
      {"<?xml version=\"1.0\"?> x <svg></svg>", "there is text outside the <svg> element."},
      {"<!-- c --><!DOCTYPE svg><svg></svg>", "a DOCTYPE isn't supported."},
      {"<svg><!doctype x></svg>", "a DOCTYPE isn't supported."},
      {"<!-- only a comment -->", "there is no <svg> element."},
      {"<svg><g>", "an element is never closed."},
      {"<svg><g></svg>", "the end tag </svg> does not match <g> (near byte 8)."},
      {"<svg></g>", "the end tag </g> does not match <svg> (near byte 5)."},
      {"<svg></svg></svg>", "the end tag </svg> has no start tag (near byte 11)."},
      {"<svg><rect", "a tag is never closed (near byte 5)."},
      {"<!-- never closed", "comment is never closed (near byte 0)."},
      {"<svg width=10></svg>", "the value of the attribute width is not quoted."},
      {"<svg a=\"1\" a=\"2\"></svg>", "the attribute a appears twice."},
      {"<svg xmlns=\"&bogus;\"></svg>", "unknown entity reference &bogus;."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(reason(c.source), c.reason);
  }
  EXPECT_EQ(rejection_message(SvgRejection::invalid("there is no <svg> element.")),
            "This svg block isn't valid SVG: there is no <svg> element.");
}

TEST(SvgValidate, AcceptedFormsAndXmlnsInsertion) {
  // A root without xmlns gets it inserted right after <svg, ahead of its other attributes; a
  // prolog before the root stays in the text.
  EXPECT_EQ(valid("\n\n  <svg><rect/></svg>\n").text, "<svg " + ns + "><rect/></svg>");
  EXPECT_EQ(valid("<?xml version=\"1.0\"?>\n<!-- c --><svg width=\"2\"/>").text,
            "<?xml version=\"1.0\"?>\n<!-- c --><svg " + ns + " width=\"2\"/>");
  const std::string with_ns = "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"x\"></svg>";
  // A root that already has the right xmlns is returned unchanged, so the attribute is never
  // doubled here.
  EXPECT_EQ(valid(with_ns).text, with_ns);
  // Inner elements are only checked for nesting, references outside the root are ignored.
  EXPECT_EQ(valid("<svg " + ns + "><g a=b><![CDATA[<x>]]><?pi x?></g></svg>&amp;").title, std::nullopt);
}

TEST(SvgValidate, TitleAndAlt) {
  EXPECT_EQ(valid("<svg><title>  Sales   by\n region </title></svg>").title, "Sales by region");
  // Only a title directly below the root counts, not one inside a group.
  EXPECT_EQ(valid("<svg><g><title>deep</title></g></svg>").title, std::nullopt);
  // Decimal and hex references become A and B, &nbsp; adds nothing to the expected title, and
  // CDATA content is taken literally, so <c> stays text.
  EXPECT_EQ(valid("<svg><title>Fish &amp; &#65;&#x42;&nbsp;<![CDATA[<c>]]></title></svg>").title, "Fish & AB<c>");
  // A title that is blank after trimming is passed over and the next one is used.
  EXPECT_EQ(valid("<svg><title> </title><title>second</title></svg>").title, "second");
  EXPECT_EQ(valid("<svg><title>first</title><title>second</title></svg>").title, "first");
  EXPECT_EQ(valid("<svg><title/><title>t<tspan>s</tspan></title></svg>").title, "ts");
  EXPECT_EQ(valid("<svg/>").alt(), "SVG image");
  EXPECT_EQ(valid("<svg><title>a&amp;b</title></svg>").alt(), "a&b");
}

TEST(SvgValidate, DataUrlAndUploadName) {
  const auto svg = valid("<svg " + ns + "/>");
  EXPECT_EQ(svg.data_url(), "data:image/svg+xml;base64,PHN2ZyB4bWxucz0iaHR0cDovL3d3dy53My5vcmcvMjAwMC9zdmciLz4=");
  EXPECT_EQ(svg.upload_name(), "svg-900fbe934249.svg");
  // Equal text gives an equal name. The extra space in the next case stays in the text, so the
  // name changes.
  EXPECT_EQ(valid("<svg " + ns + "/>").upload_name(), svg.upload_name());
  EXPECT_NE(valid("<svg " + ns + " />").upload_name(), svg.upload_name());
}

TEST(SvgHtml, EscapeImgTagAndDocument) {
  // Text that already looks escaped is escaped again, so &lt; becomes &amp;lt;, while the single
  // quote is left as it is.
  EXPECT_EQ(html_escape("&lt; <a href=\"x\">'"), "&amp;lt; &lt;a href=&quot;x&quot;&gt;'");
  EXPECT_EQ(img_tag("data:x", "a & \"b\""),
            "<img class=\"svg-block\" alt=\"a &amp; &quot;b&quot;\" src=\"data:x\" role=\"img\">");
  const auto doc = valid("<svg><title>T</title></svg>");
  EXPECT_EQ(render_svg_document("<svg><title>T</title></svg>"),
            "<div class=\"svg-document\">" + img_tag(doc.data_url(), "T") + "</div>");
  // The root is never closed here, so the error message takes the place of the image and none of
  // the script reaches the output.
  EXPECT_EQ(render_svg_document("<svg><script>alert(1)</script>"),
            "<div class=\"svg-block-error\">This svg block isn't valid SVG: an element is never closed.</div>");
  // The reason itself contains <svg, so it has to be escaped before it goes into the HTML.
  EXPECT_EQ(render_svg_document("<b>x</b>"),
            "<div class=\"svg-block-error\">This svg block isn't valid SVG: it doesn't start with &lt;svg.</div>");
}

}  // namespace
}  // namespace wren::svg_block
