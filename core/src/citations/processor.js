// The citation processor and the BibLaTeX reader as seen from the core. Bundled with
// citeproc-js and biblatex-csl-converter into one script that the core evaluates once.
import CSL from "citeproc";
import { parse, CSLExporter } from "biblatex-csl-converter";

// The processor's HTML output without the wrappers the core writes itself: an entry is only
// its content, and the margin label of styles that align a first field is dropped. The label
// is fenced with control characters and cut out afterwards: an empty decoration makes the
// processor fall back to the undecorated text.
const MARGIN_START = "\u0002";
const MARGIN_END = "\u0003";
const MARGIN = /\u0002[^\u0003]*\u0003/g;
CSL.Output.Formats.wren = Object.assign({}, CSL.Output.Formats.html, {
  "@bibliography/entry": (state, str) => str,
  "@display/block": (state, str) => '<div class="csl-block">' + str + "</div>",
  "@display/left-margin": (state, str) => MARGIN_START + str + MARGIN_END,
  "@display/right-inline": (state, str) => str,
  "@display/indent": (state, str) => '<div class="csl-indent">' + str + "</div>",
});

let localeXml = "";
const styleXml = [];
const engines = [];
let items = {};

const sys = {
  retrieveLocale: () => localeXml,
  retrieveItem: (id) => items[id],
};

function describe(error) {
  const words = String(error.type || "error").replace(/_/g, " ");
  let text = error.line ? "line " + error.line + ": " + words : words;
  if (error.expected !== undefined) {
    text += ": expected \"" + error.expected + "\" but found \"" + (error.found || "") + "\"";
  }
  const where = [];
  if (error.entry) where.push("entry " + error.entry);
  if (error.field_name || error.key) where.push("field " + (error.field_name || error.key));
  if (where.length) text += " (" + where.join(", ") + ")";
  return text;
}

function engineFor(style) {
  if (!engines[style]) {
    engines[style] = { engine: new CSL.Engine(sys, styleXml[style], "en-US", false), bibliography: -1 };
  }
  return engines[style];
}

globalThis.wrenCitations = {
  setup(locale, ...styles) {
    localeXml = locale;
    styleXml.splice(0, styleXml.length, ...styles);
    engines.length = 0;
  },

  // Builds the processor of one style now, so that a failure shows at once.
  prepare(style) {
    engineFor(style);
  },

  // → [error count, errors..., then key and CSL-JSON text for every entry]
  readBiblatex(text) {
    const result = parse(text, { processUnexpected: true, processUnknown: true });
    const out = [String(result.errors.length)];
    for (const error of result.errors) out.push(describe(error));
    if (result.errors.length) return out;
    const csl = new CSLExporter(result.entries).parse();
    for (const id of Object.keys(result.entries)) {
      if (csl[id]) out.push(result.entries[id].entry_key, JSON.stringify(csl[id]));
    }
    return out;
  },

  // entries: key, CSL-JSON pairs of every cited entry. cites: per citation its item count,
  // then per item key, locator flag ("1" when present), locator and author-suppression flag.
  // → [citation count, citations..., bibliography entries...]
  render(style, bibliography, entries, cites) {
    const slot = engineFor(style);
    const engine = slot.engine;
    items = {};
    for (let i = 0; i + 1 < entries.length; i += 2) {
      const item = JSON.parse(entries[i + 1]);
      item.id = entries[i];
      items[entries[i]] = item;
    }
    if (slot.bibliography !== bibliography) {
      // Another bibliography: forget the entries the processor holds from the last one.
      engine.updateItems([]);
      slot.bibliography = bibliography;
    }
    const citations = [];
    for (let i = 0; i < cites.length; ) {
      const count = Number(cites[i++]);
      const citationItems = [];
      for (let n = 0; n < count; n++, i += 4) {
        const item = { id: cites[i] };
        if (cites[i + 1] === "1") {
          item.locator = cites[i + 2];
          item.label = "wren-free";
        }
        if (cites[i + 3] === "1") item["suppress-author"] = true;
        citationItems.push(item);
      }
      citations.push({
        citationID: "c" + citations.length,
        citationItems,
        properties: { noteIndex: 0 },
      });
    }
    const rendered = engine.rebuildProcessorState(citations, "wren");
    const out = [String(rendered.length)];
    for (const triple of rendered) out.push(triple[2]);
    engine.setOutputFormat("wren");
    const bib = engine.makeBibliography();
    if (bib && bib[1]) {
      for (const entry of bib[1]) out.push(entry.replace(MARGIN, "").replace(/\n/g, ""));
    }
    items = {};
    return out;
  },
};
