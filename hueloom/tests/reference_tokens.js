// Tokenizes files with vscode-textmate + vscode-oniguruma, for the differential test.
// usage: node reference_tokens.js LIST GRAMMAR.json...
// LIST holds one "scope<TAB>path" a line; every file's lines end in a line feed.
// Prints, per file, one line per text line: tokens as "start:scopes" joined by TABs, where
// start is the token's first UTF-16 unit and scopes are the stack, outermost first, joined by
// spaces. Files are separated by a line holding only "\f".
'use strict';
const fs = require('fs');
const path = require('path');
const { loadReference } = require(path.join(__dirname, '../tools/vscode_textmate_registry.js'));

async function main() {
  const [listPath, ...grammarPaths] = process.argv.slice(2);
  const { vsctm, registry } = await loadReference(process.env.HUELOOM_WEB_DIR, grammarPaths);
  const out = [];
  const jobs = fs.readFileSync(listPath, 'utf8').split('\n').filter((l) => l.length > 0);
  for (const job of jobs) {
    const [scope, file] = job.split('\t');
    const grammar = await registry.loadGrammar(scope);
    if (!grammar) throw new Error(`no grammar for ${scope}`);
    const lines = fs.readFileSync(file, 'utf8').split('\n');
    lines.pop();  // the text after the last line feed is empty
    let state = vsctm.INITIAL;
    for (const line of lines) {
      const r = grammar.tokenizeLine(line, state);
      out.push(r.tokens.map((t) => `${t.startIndex}:${t.scopes.join(' ')}`).join('\t'));
      state = r.ruleStack;
    }
    out.push('\f');
  }
  process.stdout.write(out.join('\n') + '\n');
}
main().catch((e) => { console.error(e); process.exit(1); });
