// Tokenizes a Markdown document with vscode-textmate + vscode-oniguruma, for comparison.
// usage: node vscode_textmate_bench.js DOC GRAMMAR.json... ; prints one JSON line.
'use strict';
const fs = require('fs');
const path = require('path');
const { loadReference } = require(path.join(__dirname, '../tools/vscode_textmate_registry.js'));

async function main() {
  const [docPath, ...grammarPaths] = process.argv.slice(2);
  const { vsctm, registry } = await loadReference(process.env.HUELOOM_WEB_DIR, grammarPaths);
  const grammar = await registry.loadGrammar('text.html.markdown');
  const lines = fs.readFileSync(docPath, 'utf8').split('\n');
  const pass = () => {
    let state = vsctm.INITIAL;
    let tokens = 0;
    for (const line of lines) {
      const r = grammar.tokenizeLine2(line, state);
      tokens += r.tokens.length / 2;
      state = r.ruleStack;
    }
    return tokens;
  };
  // CPU time (user + system) in milliseconds: the machine is shared.
  const cpuMs = () => { const u = process.cpuUsage(); return (u.user + u.system) / 1000; };
  let t0 = cpuMs();
  pass();  // the first pass compiles the patterns
  const warmupMs = cpuMs() - t0;
  const minMs = Number(process.env.HUELOOM_BENCH_MIN_MS || 3000);
  // An exact count of passes, for counting instructions under callgrind: two counts apart tell
  // what the passes between them cost without start-up and compiling.
  const exactPasses = Number(process.env.HUELOOM_BENCH_PASSES || 0);
  let passes = 0;
  let tokens = 0;
  t0 = cpuMs();
  let elapsed = 0;
  while (exactPasses > 0 ? passes < exactPasses : elapsed < minMs || passes < 3) {
    tokens = pass();
    passes++;
    elapsed = cpuMs() - t0;
  }
  const linesPerSecond = (lines.length * passes) / (elapsed / 1000);
  console.log(JSON.stringify({
    lines: lines.length, passes, tokens, linesPerSecond, firstPassMs: warmupMs,
    peakRssKb: process.resourceUsage().maxRSS,
  }));
}
main().catch((e) => { console.error(e); process.exit(1); });
