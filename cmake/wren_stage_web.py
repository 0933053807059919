#!/usr/bin/env python3
"""Stages the folder the web pages address as their asset base.

Usage: wren_stage_web.py WEB_DIR ESBUILD OUTPUT_DIR STAMP
Copies the pinned libraries from WEB_DIR/node_modules and our own scripts from WEB_DIR, bundles
the code editor into one script and one style sheet with esbuild, minifies Prism and patches its
autoloader to load through the page's bridge hook.
"""
import pathlib
import re
import shutil
import subprocess
import sys

AUTOLOADER_ANCHOR = "function addScript(src, success, error) {"
AUTOLOADER_HOOK = (
    "\n\t\tif (typeof window !== 'undefined' && typeof window.__wrenPrismBridge === 'function') {"
    "\n\t\t\twindow.__wrenPrismBridge(src, success, error);"
    "\n\t\t\treturn;"
    "\n\t\t}"
)


def copy(source: pathlib.Path, target: pathlib.Path) -> None:
    target.parent.mkdir(parents=True, exist_ok=True)
    if source.is_dir():
        shutil.copytree(source, target, dirs_exist_ok=True)
    else:
        shutil.copyfile(source, target)


def minify(esbuild: str, source: pathlib.Path, target: pathlib.Path) -> None:
    target.parent.mkdir(parents=True, exist_ok=True)
    subprocess.run([esbuild, str(source), "--minify", "--log-level=warning", f"--outfile={target}"], check=True)


def escape_to_ascii(script: pathlib.Path) -> None:
    """Writes every character above ASCII as a \\u escape of its UTF-16 code units. esbuild already
    does so in strings and names, but not in regular expression literals (a few grammars hold some),
    and one such character is enough for the engine to keep the whole script's source as two bytes
    a character. In a regular expression, as in a string, the escape stands for the same character."""
    def escape(match: re.Match) -> str:
        units = memoryview(match.group().encode("utf-16-le")).cast("H")
        return "".join(f"\\u{unit:04X}" for unit in units)

    text = script.read_text(encoding="utf-8")
    script.write_text(re.sub(r"[^\x00-\x7f]", escape, text), encoding="ascii")


def bundle_code_editor(esbuild: str, web: pathlib.Path, out: pathlib.Path) -> None:
    """The code editor's own entry and every Monarch grammar the package ships (each evaluated only
    when a note first uses its language), as one script beside its style sheet and icon font."""
    definitions = web / "node_modules/monaco-editor/esm/vs/languages/definitions"
    entry = "import './common/monaco-bundle.js';\n" + "".join(
        f"import 'monaco-editor/languages/definitions/{grammar.parent.name}/register.js';\n"
        for grammar in sorted(definitions.glob("*/register.js")))
    # Nested style rules are written out flat: the same sheet to WebKit, and one the page tests'
    # DOM (jsdom) can read.
    subprocess.run([esbuild, "--bundle", "--minify", "--format=iife", "--log-level=warning", "--loader:.ttf=file",
                    "--supported:nesting=false", "--asset-names=[name]", "--sourcefile=code-editor-entry.js",
                    f"--outfile={out / 'vendor/monaco/code-editor.js'}"],
                   input=entry, text=True, cwd=web, check=True)
    escape_to_ascii(out / "vendor/monaco/code-editor.js")


def main() -> int:
    web, esbuild, out, stamp = sys.argv[1:]
    web = pathlib.Path(web)
    out = pathlib.Path(out)
    modules = web / "node_modules"
    if out.exists():
        shutil.rmtree(out)

    bundle_code_editor(esbuild, web, out)

    prism = modules / "prismjs"
    minify(esbuild, prism / "prism.js", out / "vendor/prism/prism.min.js")
    components = out / "vendor/prism/components"
    components.mkdir(parents=True)
    for component in sorted((prism / "components").glob("prism-*.min.js")):
        shutil.copyfile(component, components / component.name)
    copy(prism / "themes/prism.min.css", out / "vendor/prism/themes/prism.min.css")
    copy(modules / "prism-themes/themes/prism-dracula.min.css", out / "vendor/prism/themes/prism-dracula.min.css")
    autoloader = (prism / "plugins/autoloader/prism-autoloader.js").read_text(encoding="utf-8")
    if autoloader.count(AUTOLOADER_ANCHOR) != 1:
        print("wren_stage_web: the Prism autoloader no longer has the script-loading function to patch",
              file=sys.stderr)
        return 1
    patched = out / "prism-autoloader.patched.js"
    patched.write_text(autoloader.replace(AUTOLOADER_ANCHOR, AUTOLOADER_ANCHOR + AUTOLOADER_HOOK), encoding="utf-8")
    minify(esbuild, patched, out / "vendor/prism/plugins/autoloader/prism-autoloader.min.js")
    patched.unlink()

    katex = modules / "katex/dist"
    copy(katex / "katex.min.js", out / "katex.min.js")
    copy(katex / "katex.min.css", out / "katex.min.css")
    copy(katex / "fonts", out / "fonts")
    copy(katex / "contrib/auto-render.min.js", out / "auto-render.min.js")
    copy(modules / "mermaid/dist/mermaid.min.js", out / "mermaid.min.js")

    copy(web / "dom-minimap.js", out / "dom-minimap.js")
    copy(web / "js/active-block-scanner.js", out / "js/active-block-scanner.js")
    copy(web / "js/svg-paste.js", out / "js/svg-paste.js")
    for bridge in sorted(web.glob("*/bridge-webkit.js")):
        copy(bridge, out / bridge.parent.name / bridge.name)

    pathlib.Path(stamp).write_text("staged\n", encoding="utf-8")
    return 0


if __name__ == "__main__":
    sys.exit(main())
