// vscode-textmate + vscode-oniguruma from web/node_modules, over a given set of grammar files:
// the reference engine that the benchmark and the differential test compare hueloom with.
'use strict';
const fs = require('fs');
const path = require('path');

async function loadReference(webDir, grammarPaths) {
  const req = (name) => require(path.join(webDir, 'node_modules', name));
  const vsctm = req('vscode-textmate');
  const oniguruma = req('vscode-oniguruma');
  const wasm = fs.readFileSync(path.join(webDir, 'node_modules/vscode-oniguruma/release/onig.wasm'));
  await oniguruma.loadWASM(wasm.buffer.slice(wasm.byteOffset, wasm.byteOffset + wasm.byteLength));
  const byScope = new Map();
  for (const p of grammarPaths) {
    const text = fs.readFileSync(p, 'utf8');
    byScope.set(JSON.parse(text).scopeName, { text, p });
  }
  const registry = new vsctm.Registry({
    onigLib: Promise.resolve({
      createOnigScanner: (s) => new oniguruma.OnigScanner(s),
      createOnigString: (s) => new oniguruma.OnigString(s),
    }),
    loadGrammar: async (scope) => {
      const g = byScope.get(scope);
      return g ? vsctm.parseRawGrammar(g.text, g.p) : null;
    },
  });
  return { vsctm, registry };
}

module.exports = { loadReference };
