"""Wrenfold's Markdown grammar (GitHub flavour), scope "text.html.markdown".

Written as code because fenced blocks repeat one shape for every language. The packer calls
grammar() and stores the result with the other grammars.
"""
import re

# (language word used in scopes, embedded grammar scope, info words)
EMBEDDED = [
    ("shell", "source.shell", ["shell-script", "sh", "bash", "zsh"]),
    ("c", "source.c", ["c"]),
    ("cpp", "source.cpp", ["c++", "cpp"]),
    ("csharp", "source.cs", ["csharp", "c#", "cs"]),
    ("css", "source.css", ["css"]),
    ("diff", "source.diff", ["diff", "patch"]),
    ("dockerfile", "source.dockerfile", ["dockerfile", "docker"]),
    ("go", "source.go", ["go", "golang"]),
    ("html", "text.html.basic", ["html", "htm"]),
    ("java", "source.java", ["java"]),
    ("javascript", "source.js", ["javascript", "js"]),
    ("json", "source.json", ["json"]),
    ("kotlin", "source.kotlin", ["kotlin", "kt", "kts"]),
    ("objc", "source.objc", ["objc", "obj-c", "objectivec", "objective-c"]),
    ("objcpp", "source.objcpp", ["objc++", "obj-c++", "objectivec++", "objective-c++"]),
    ("python", "source.python", ["python", "py"]),
    ("rust", "source.rust", ["rust", "rs"]),
    ("sql", "source.sql", ["sql"]),
    ("swift", "source.swift", ["swift"]),
    ("toml", "source.toml", ["toml"]),
    ("typescript", "source.ts", ["typescript", "ts"]),
    ("yaml", "source.yaml", ["yaml", "yml"]),
]

# Languages marked as raw code of their language, with no inner highlighting.
RAW_ONLY = [
    ("xml", ["xml"]),
    ("julia", ["julia", "jl"]),
    ("elixir", ["elixir", "ex", "exs"]),
    ("scala", ["scala", "sc"]),
    ("haskell", ["haskell", "hs"]),
    ("pascal", ["pascal", "objectpascal", "delphi"]),
    ("matlab", ["matlab"]),
    ("lua", ["lua"]),
    ("groovy", ["groovy"]),
    ("cobol", ["cobol"]),
    ("perl", ["perl", "pl", "pm"]),
    ("dart", ["dart"]),
    ("powershell", ["powershell", "pwsh", "ps1"]),
    ("zig", ["zig"]),
    ("graphql", ["graphql", "gql"]),
    ("nginx", ["nginx"]),
    ("puppet", ["puppet"]),
    ("graphviz", ["graphviz"]),
    ("php", ["php", "inc"]),
    ("html-php", ["html+php"]),
    ("r", ["rscript", "r", "splus"]),
    ("ruby", ["ruby", "rb", "rbx"]),
    ("regexp", ["regexp", "regex"]),
]

# Block starts that end a paragraph (a line that is none of these continues it).
INTERRUPT = (
    r"[ ]{0,3}(?:[ \t]*$|#{1,6}(?:[ \t]|$)|>|`{3,}|~{3,}"
    r"|(?:\*[ \t]*){3,}$|(?:_[ \t]*){3,}$|(?:-[ \t]+){2,}-[ \t]*$"
    r"|[*+-][ \t]|1[.)][ \t]|\|"
    r"|<(?:[a-zA-Z][\w-]*(?:[\s/>]|$)|/[a-zA-Z]|!--))"
)


def words_pattern(words):
    return "(?i:" + "|".join(re.escape(w) for w in sorted(words, key=len, reverse=True)) + ")"


OPEN = r"(^|\G)([ ]{0,3})(`{3,}|~{3,})[ \t]*"
INFO_END = r"(?=[ \t{,]|$)([^\n`]*)$\n?"
CLOSE = r"(^|\G)([ ]{0,3})(\3[`~]*)[ \t]*$\n?"
FENCE_CAPTURES = {
    "3": {"name": "punctuation.definition.raw.code-fence.markdown"},
    "4": {"name": "constant.other.language-name.markdown"},
    "5": {"name": "meta.fence.attributes.markdown"},
}
CLOSE_CAPTURES = {"3": {"name": "punctuation.definition.raw.code-fence.markdown"}}


def fence(lang, words, embedded_scope=None):
    rule = {
        "name": f"markup.raw.code-fence.{lang}.markdown-gfm",
        "begin": OPEN + "(" + words_pattern(words) + ")" + INFO_END,
        "beginCaptures": FENCE_CAPTURES,
        "end": CLOSE,
        "endCaptures": CLOSE_CAPTURES,
    }
    if embedded_scope:
        # The embedded grammar lives in a begin/while rule: its condition is checked at every
        # line start before anything the embedded grammar opened, so the closing fence ends
        # the block from any depth (an unterminated string, comment, ...).
        rule["patterns"] = [{
            "begin": r"(^|\G)(?=[^\n]|\n)",
            "while": r"(^|\G)(?![ ]{0,3}(?:`{3,}|~{3,})[ \t]*$)",
            "contentName": f"meta.embedded.block.{lang}",
            "patterns": [{"include": embedded_scope}],
        }]
    return rule


def inline_patterns():
    return [
        {"include": "#escape"},
        {"include": "#raw-inline"},
        {"include": "#bold-italic"},
        {"include": "#bold"},
        {"include": "#italic"},
        {"include": "#strikethrough"},
        {"include": "#image-inline"},
        {"include": "#image-reference"},
        {"include": "#footnote-reference"},
        {"include": "#link-inline"},
        {"include": "#link-reference"},
        {"include": "#link-reference-literal"},
        {"include": "#autolink"},
        {"include": "#bare-link"},
        {"include": "#html-inline"},
        {"include": "#entity"},
    ]


DESC = r"((?:[^\[\]\\]|\\.|\[(?:[^\[\]\\]|\\.)*\])*)"
DEST = r"(<)?((?:[^\s()<>\\]|\\.|\((?:[^\s()\\]|\\.)*\))*)(>)?"
TITLE = r"(?:[ \t]+((\")[^\"]*(\")|(')[^']*(')|(\()[^)]*(\))))?"


def inline_tail(url_scope):
    """The "(destination "title")" part of an inline link or image, with scopes per group."""
    return (r"(\()[ \t]*" + DEST + TITLE + r"[ \t]*(\))", {
        1: "punctuation.definition.metadata.markdown",
        2: "punctuation.definition.link.markdown",
        3: url_scope,
        4: "punctuation.definition.link.markdown",
        5: "string.other.link.description.title.markdown",
        12: "punctuation.definition.metadata.markdown",
    })


REFERENCE_TAIL = (r"(\[)([^\]]+)(\])", {
    1: "punctuation.definition.constant.begin.markdown",
    2: "constant.other.reference.link.markdown",
    3: "punctuation.definition.constant.end.markdown",
})
LITERAL_TAIL = (r"(\[)(\])", {
    1: "punctuation.definition.constant.begin.markdown",
    2: "punctuation.definition.constant.end.markdown",
})


def link_rule(name, opener, description, tail, nested=True):
    """A link or image: opener, [description], then the tail's groups numbered after it."""
    pattern, tail_scopes = tail
    desc = {"name": description}
    if nested:
        desc["patterns"] = [{"include": "#inline"}]
    captures = {
        "1": {"name": "punctuation.definition.link.description.begin.markdown"},
        "2": desc,
        "3": {"name": "punctuation.definition.link.description.end.markdown"},
    }
    for group, scope in tail_scopes.items():
        captures[str(group + 3)] = {"name": scope}
    return {"match": opener + DESC + r"(\])" + pattern, "name": name, "captures": captures}


def emphasis(name, punct, open_pat, close_pat):
    return {
        "match": open_pat + r"(?=\S)((?:[^\\]|\\.)+?)(?<=\S)" + close_pat,
        "name": name,
        "captures": {
            "1": {"name": punct},
            "2": {"patterns": [{"include": "#inline"}]},
            "3": {"name": punct},
        },
    }


def grammar():
    block = [
        {"include": "#fenced-code"},
        {"include": "#heading"},
        {"include": "#blockquote"},
        {"include": "#thematic-break"},
        {"include": "#list"},
        {"include": "#table"},
        {"include": "#html-block"},
        {"include": "#footnote-definition"},
        {"include": "#link-definition"},
        {"include": "#indented-code"},
        {"include": "#paragraph"},
    ]
    fences = [fence(lang, words, scope) for lang, scope, words in EMBEDDED]
    fences += [fence(lang, words) for lang, words in RAW_ONLY]
    fences.append({
        "name": "markup.raw.code-fence.markdown-gfm",
        "begin": OPEN + r"([^\n`]*)$\n?",
        "beginCaptures": {
            "3": {"name": "punctuation.definition.raw.code-fence.markdown"},
            "4": {"name": "meta.fence.attributes.markdown"},
        },
        "end": CLOSE,
        "endCaptures": CLOSE_CAPTURES,
    })
    headings = []
    for level in range(1, 7):
        headings.append({
            "match": r"(^|\G)[ ]{0,3}(#{%d})(?:[ \t]+((?:[^\n\\]|\\.)*?))??(?:[ \t]+(#+))?[ \t]*$\n?" % level,
            "name": f"markup.heading.{level}.markdown",
            "captures": {
                "2": {"name": "punctuation.definition.heading.markdown"},
                "3": {"name": "entity.name.section.markdown", "patterns": [{"include": "#inline"}]},
                "4": {"name": "punctuation.definition.heading.markdown"},
            },
        })
    repository = {
        "block": {"patterns": block},
        "inline": {"patterns": inline_patterns()},
        "fenced-code": {"patterns": fences},
        "heading": {"patterns": headings},
        "blockquote": {
            "name": "markup.quote.markdown",
            "begin": r"(^|\G)[ ]{0,3}(>)[ ]?",
            "beginCaptures": {"2": {"name": "punctuation.definition.blockquote.markdown"}},
            "while": r"(^|\G)[ ]{0,3}(>)[ ]?",
            "whileCaptures": {"2": {"name": "punctuation.definition.blockquote.markdown"}},
            "patterns": [{"include": "#block"}],
        },
        "thematic-break": {
            "match": r"(^|\G)[ ]{0,3}((?:\*[ \t]*){3,}|(?:-[ \t]*){3,}|(?:_[ \t]*){3,})$\n?",
            "name": "meta.separator.markdown",
            "captures": {"2": {"name": "punctuation.definition.thematic-break.markdown"}},
        },
        "list": {
            "patterns": [
                {
                    "name": "markup.list.unnumbered.markdown",
                    "begin": r"(^|\G)([ ]{0,3})([*+-])(?=[ \t]|$)[ \t]?",
                    "beginCaptures": {"3": {"name": "punctuation.definition.list.begin.markdown"}},
                    "while": r"(^|\G)(?:[ ]{2,}|\t|(?=[ \t]*$))",
                    "patterns": [{"include": "#task"}, {"include": "#block"}],
                },
                {
                    "name": "markup.list.numbered.markdown",
                    "begin": r"(^|\G)([ ]{0,3})([0-9]{1,9}[.)])(?=[ \t]|$)[ \t]?",
                    "beginCaptures": {"3": {"name": "punctuation.definition.list.begin.markdown"}},
                    "while": r"(^|\G)(?:[ ]{2,}|\t|(?=[ \t]*$))",
                    "patterns": [{"include": "#task"}, {"include": "#block"}],
                },
            ]
        },
        # A begin rule rather than a match, so that \G stands after the box and the item's
        # text is still read as a block; it holds for as long as the item does.
        "task": {
            "begin": r"\G(\[)([ xX])(\])(?=[ \t])",
            "beginCaptures": {
                "0": {"name": "meta.task.markdown"},
                "1": {"name": "punctuation.definition.task.markdown"},
                "2": {"name": "constant.language.task-state.markdown"},
                "3": {"name": "punctuation.definition.task.markdown"},
            },
            "while": r"(^|\G)",
            "patterns": [{"include": "#block"}],
        },
        "table": {
            "name": "markup.table.markdown",
            "begin": r"(^|\G)[ ]{0,3}(\|[^\n]*)$\n?",
            "beginCaptures": {"2": {"name": "meta.table.header.markdown", "patterns": [{"include": "#table-cells"}]}},
            "while": r"(^|\G)[ ]{0,3}(?=\|)",
            "patterns": [
                {
                    "match": r"\G(\|?(?:[ \t]*:?-+:?[ \t]*\|)+(?:[ \t]*:?-+:?[ \t]*)?)[ \t]*$\n?",
                    "name": "meta.table.delimiter.markdown",
                    "captures": {"1": {"patterns": [
                        {"match": r"\|", "name": "punctuation.separator.table-cell.markdown"},
                        {"match": r":?-+:?", "name": "punctuation.definition.table-cell-alignment.markdown"},
                    ]}},
                },
                {
                    "match": r"\G([^\n]*)$\n?",
                    "name": "meta.table.row.markdown",
                    "captures": {"1": {"patterns": [{"include": "#table-cells"}]}},
                },
            ],
        },
        "table-cells": {"patterns": [
            {"match": r"\|", "name": "punctuation.separator.table-cell.markdown"},
            {"include": "#inline"},
        ]},
        "html-block": {
            "name": "meta.html-block.markdown",
            "begin": r"(^|\G)(?=[ ]{0,3}<(?:[a-zA-Z][\w-]*(?:[\s/>]|$)|/[a-zA-Z]|!--|\?|![A-Z]))",
            "while": r"(^|\G)(?![ \t]*$)",
            "patterns": [{"include": "text.html.basic"}],
        },
        "footnote-definition": {
            "name": "meta.footnote.definition.markdown",
            "begin": r"(^|\G)[ ]{0,3}(\[)(\^[^\]\s]+)(\])(:)[ \t]?",
            "beginCaptures": {
                "2": {"name": "punctuation.definition.link.markdown"},
                "3": {"name": "markup.underline.link.footnote.markdown"},
                "4": {"name": "punctuation.definition.link.markdown"},
                "5": {"name": "punctuation.separator.key-value.markdown"},
            },
            "while": r"(^|\G)(?:[ ]{2,}|\t|(?=[ \t]*$))",
            "patterns": [{"include": "#block"}],
        },
        "link-definition": {
            "match": r"(^|\G)[ ]{0,3}(\[)((?:[^\[\]\\^]|\\.)(?:[^\[\]\\]|\\.)*)(\])(:)[ \t]*" + DEST + TITLE + r"[ \t]*$\n?",
            "name": "meta.link.reference.def.markdown",
            "captures": {
                "2": {"name": "punctuation.definition.constant.begin.markdown"},
                "3": {"name": "constant.other.reference.link.markdown"},
                "4": {"name": "punctuation.definition.constant.end.markdown"},
                "5": {"name": "punctuation.separator.key-value.markdown"},
                "6": {"name": "punctuation.definition.link.markdown"},
                "7": {"name": "markup.underline.link.markdown"},
                "8": {"name": "punctuation.definition.link.markdown"},
                "9": {"name": "string.other.link.description.title.markdown"},
            },
        },
        "indented-code": {
            "name": "markup.raw.block.markdown",
            "begin": r"(^|\G)(?:[ ]{4}|\t)(?=[^ \t\n])",
            "while": r"(^|\G)(?:[ ]{4}|\t|(?=[ \t]*$))",
        },
        "paragraph": {
            "name": "meta.paragraph.markdown",
            "begin": r"(^|\G)[ ]{0,3}(?=[^ \t\n])",
            "while": r"(^|\G)(?!" + INTERRUPT + r")",
            "patterns": [
                {
                    "match": r"(^|\G)[ ]{0,3}(=+)[ \t]*$\n?",
                    "name": "markup.heading.1.setext.markdown",
                    "captures": {"2": {"name": "punctuation.definition.heading.setext.markdown"}},
                },
                {
                    "match": r"(^|\G)[ ]{0,3}(-+)[ \t]*$\n?",
                    "name": "markup.heading.2.setext.markdown",
                    "captures": {"2": {"name": "punctuation.definition.heading.setext.markdown"}},
                },
                {"include": "#inline"},
            ],
        },
        "escape": {
            "match": r"\\[-`*_#+.!(){}\[\]\\>|~<\"'$&:;=?@^/]",
            "name": "constant.character.escape.markdown",
        },
        "entity": {
            "match": r"&(?:[a-zA-Z][a-zA-Z0-9]{1,31}|#[0-9]{1,7}|#[xX][0-9a-fA-F]{1,6});",
            "name": "constant.character.entity.markdown",
        },
        "raw-inline": {
            "match": r"(?<!`)(`+)(?!`)(.+?)(?<!`)(\1)(?!`)",
            "name": "markup.raw.inline.markdown",
            "captures": {
                "1": {"name": "punctuation.definition.raw.markdown"},
                "3": {"name": "punctuation.definition.raw.markdown"},
            },
        },
        "bold-italic": {
            "match": r"(\*\*\*|___)(?=\S)((?:[^\\]|\\.)+?)(?<=\S)(\1)",
            "name": "markup.bold.markdown markup.italic.markdown",
            "captures": {
                "1": {"name": "punctuation.definition.bold.markdown"},
                "2": {"patterns": [{"include": "#inline"}]},
                "3": {"name": "punctuation.definition.bold.markdown"},
            },
        },
        "bold": {"patterns": [
            emphasis("markup.bold.markdown", "punctuation.definition.bold.markdown", r"(\*\*)", r"(\*\*)"),
            emphasis("markup.bold.markdown", "punctuation.definition.bold.markdown", r"(?<![\w])(__)", r"(__)(?![\w])"),
        ]},
        "italic": {"patterns": [
            emphasis("markup.italic.markdown", "punctuation.definition.italic.markdown", r"(\*)(?!\*)", r"(?<!\*)(\*)"),
            emphasis("markup.italic.markdown", "punctuation.definition.italic.markdown", r"(?<![\w])(_)(?!_)", r"(?<!_)(_)(?![\w])"),
        ]},
        "strikethrough": emphasis(
            "markup.strikethrough.markdown", "punctuation.definition.strikethrough.markdown", r"(~~?)(?!~)", r"(?<!~)(\1)(?!~)"
        ),
        "image-inline": link_rule("meta.image.inline.markdown", r"(!\[)", "meta.image.inline.description.markdown",
                                  inline_tail("markup.underline.link.image.markdown"), nested=False),
        "image-reference": link_rule("meta.image.reference.markdown", r"(!\[)",
                                     "meta.image.reference.description.markdown", REFERENCE_TAIL, nested=False),
        "footnote-reference": {
            "match": r"(\[)(\^[^\]\s]+)(\])",
            "name": "meta.link.footnote.markdown",
            "captures": {
                "1": {"name": "punctuation.definition.link.markdown"},
                "2": {"name": "markup.underline.link.footnote.markdown"},
                "3": {"name": "punctuation.definition.link.markdown"},
            },
        },
        "link-inline": link_rule("meta.link.inline.markdown", r"(\[)", "meta.link.inline.description.markdown",
                                 inline_tail("markup.underline.link.markdown")),
        "link-reference": link_rule("meta.link.reference.markdown", r"(\[)", "meta.link.reference.description.markdown",
                                    REFERENCE_TAIL),
        "link-reference-literal": link_rule("meta.link.reference.literal.markdown", r"(\[)",
                                            "meta.link.reference.literal.description.markdown", LITERAL_TAIL),
        "autolink": {"patterns": [
            {
                "match": r"(<)((?:https?|ftp|mailto|file):[^\s<>]*)(>)",
                "name": "meta.link.inet.markdown",
                "captures": {
                    "1": {"name": "punctuation.definition.link.markdown"},
                    "3": {"name": "punctuation.definition.link.markdown"},
                },
            },
            {
                "match": r"(<)([A-Za-z0-9.!#$%&'*+/=?^_`{|}~-]+@[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?(?:\.[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?)*)(>)",
                "name": "meta.link.email.lt-gt.markdown",
                "captures": {
                    "1": {"name": "punctuation.definition.link.markdown"},
                    "3": {"name": "punctuation.definition.link.markdown"},
                },
            },
        ]},
        "bare-link": {
            "match": r"(?<![\w/])(?:https?://|www\.)[^\s<>()]*[^\s<>().,:;!?'\"*_~]",
            "name": "meta.link.inet.markdown",
        },
        "html-inline": {"patterns": [
            {
                "begin": r"<!--",
                "end": r"-->",
                "name": "comment.block.html.markdown",
                "captures": {"0": {"name": "punctuation.definition.comment.markdown"}},
            },
            {
                "match": r"(</?)([a-zA-Z][\w-]*)((?:\s+[a-zA-Z_:][\w.:-]*(?:\s*=\s*(?:\"[^\"]*\"|'[^']*'|[^\s\"'=<>`]+))?)*)\s*(/?>)",
                "name": "meta.tag.inline.markdown",
                "captures": {
                    "1": {"name": "punctuation.definition.tag.begin.markdown"},
                    "2": {"name": "entity.name.tag.markdown"},
                    "3": {"patterns": [
                        {"match": r"[a-zA-Z_:][\w.:-]*", "name": "entity.other.attribute-name.markdown"},
                        {"match": r"\"[^\"]*\"", "name": "string.quoted.double.markdown"},
                        {"match": r"'[^']*'", "name": "string.quoted.single.markdown"},
                    ]},
                    "4": {"name": "punctuation.definition.tag.end.markdown"},
                },
            },
        ]},
    }
    return {
        "scopeName": "text.html.markdown",
        "patterns": [{"include": "#block"}],
        "repository": repository,
    }


if __name__ == "__main__":
    import json
    print(json.dumps(grammar(), indent=2))
