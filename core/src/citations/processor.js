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
const slots = [];

// One processor per style, each with its own item table. Its registry, the rendered clusters
// and the bibliography are kept while the set of cited entries stays the same, so re-rendering
// a note whose citations did not change costs lookups only.
function slotFor(style) {
  if (!slots[style]) {
    const slot = { items: {}, library: null, cited: null, clusters: new Map(), bibliography: null };
    const sys = { retrieveLocale: () => localeXml, retrieveItem: (id) => slot.items[id] };
    slot.engine = new CSL.Engine(sys, styleXml[style], "en-US", false);
    slot.engine.setOutputFormat("wren");
    slots[style] = slot;
  }
  return slots[style];
}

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

globalThis.wrenCitations = {
  setup(locale, ...styles) {
    localeXml = locale;
    styleXml.splice(0, styleXml.length, ...styles);
    slots.length = 0;
  },

  // → [error count, errors..., then key and CSL-JSON text for every entry]
  readBiblatex(text) {
    // The converter skips a "%" comment by looking for the line feed that ends it, and one that
    // runs to the end of the text (a library's last line with no line feed after it) never
    // ends: it would spin for ever. A trailing line feed changes nothing else it reads.
    const ended = text.endsWith("\n") ? text : text + "\n";
    const result = parse(ended, { processUnexpected: true, processUnknown: true });
    const out = [String(result.errors.length)];
    for (const error of result.errors) out.push(describe(error));
    if (result.errors.length) return out;
    const csl = new CSLExporter(result.entries).parse();
    for (const id of Object.keys(result.entries)) {
      if (csl[id]) out.push(result.entries[id].entry_key, JSON.stringify(csl[id]));
    }
    return out;
  },

  // entries: key, CSL-JSON pairs of every cited entry, in first-cited order. cites: per
  // citation its item count, then per item key, locator flag ("1" when present), locator and
  // author-suppression flag. → [citation count, citations..., bibliography entries...]
  render(style, bibliography, entries, cites) {
    const slot = slotFor(style);
    const engine = slot.engine;
    const ids = [];
    for (let i = 0; i < entries.length; i += 2) ids.push(entries[i]);
    const cited = bibliography + "\u0001" + ids.join("\u0001");
    if (slot.cited !== cited) {
      // The numbering and disambiguation depend on the whole cited set: register it anew.
      slot.cited = null;
      slot.items = {};
      for (let i = 0; i + 1 < entries.length; i += 2) {
        const item = JSON.parse(entries[i + 1]);
        item.id = entries[i];
        slot.items[entries[i]] = item;
      }
      // Entries of another library may share keys with the old ones: forget those first.
      if (slot.library !== bibliography) engine.updateItems([]);
      slot.library = bibliography;
      engine.updateItems(ids);
      slot.clusters = new Map();
      slot.bibliography = null;
      slot.cited = cited;
    }
    const out = [];
    for (let i = 0; i < cites.length; ) {
      const count = Number(cites[i++]);
      const start = i;
      i += count * 4;
      const signature = cites.slice(start, i).join("\u0001");
      let html = slot.clusters.get(signature);
      if (html === undefined) {
        const citationItems = [];
        for (let n = start; n < i; n += 4) {
          const item = { id: cites[n] };
          if (cites[n + 1] === "1") {
            item.locator = cites[n + 2];
            item.label = "wren-free";
          }
          if (cites[n + 3] === "1") item["suppress-author"] = true;
          citationItems.push(item);
        }
        html = engine.makeCitationCluster(citationItems);
        slot.clusters.set(signature, html);
      }
      out.push(html);
    }
    if (slot.bibliography === null) {
      const bib = ids.length ? engine.makeBibliography() : null;
      slot.bibliography = bib && bib[1]
        ? bib[1].map((entry) => entry.replace(MARGIN, "").replace(/\n/g, ""))
        : [];
    }
    out.unshift(String(out.length));
    for (const entry of slot.bibliography) out.push(entry);
    return out;
  },
};
