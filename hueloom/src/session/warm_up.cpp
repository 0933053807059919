/*
 * Runs a complete highlighting session over one built-in Markdown text, so that work done on first
 * use happens before a real document arrives. The text is a series of fenced snippets in different
 * languages, and the session meets them in order as it would in a user's document. warm_up() feeds
 * it to a throwaway Session and keeps asking for more until no line is pending, then drops the
 * styled result. warm_up_corpus() hands out the same text to callers. No flag records that a run
 * took place, so a second call goes through the whole text again.
 */
#include <limits>

#include "hueloom/session.hpp"

namespace hueloom {

namespace {

// The literal needs its own delimiter because some snippets contain a closing parenthesis followed
// by a quote, as in the Java toString() and the C++ raw string; a plain raw string would end
// there. The tag after an opening fence names the snippet's language, and the snippet runs to its
// closing fence. A fence left open would swallow the snippets after it, and their languages would
// no longer be entered. Text between the fences is program source, so indentation and tabs count,
// as in the YAML and Go snippets.
constexpr std::string_view corpus = R"CORPUS(# hueloom warm-up corpus

This text is parsed once at process start so the grammar highlighter compiles every grammar's regular expressions before any document needs them. The snippets are real, syntactically valid programs, so that parsing enters nested contexts such as strings, comments and embedded languages, not only each grammar's top-level context.

```python
# A small class with a decorator, f-strings and a docstring.
import dataclasses

@dataclasses.dataclass
class Point:
    """A point in the plane."""
    x: float = 0.0
    y: float = 0.0

    def norm(self) -> float:
        return (self.x ** 2 + self.y ** 2) ** 0.5

print(f"norm={Point(3, 4).norm():.1f}", r"\d+", b"bytes")
```

```javascript
// Closures, template literals and a regular expression.
const greet = (name = "world") => `Hello, ${name.toUpperCase()}!`;
class Counter { #n = 0; inc() { return ++this.#n; } }
const re = /^[a-z]+\d*$/gi;
async function load(url) { const r = await fetch(url); return r.json(); }
console.log(greet(), new Counter().inc(), re.test("abc1"));
```

```java
/** A generic pair with a static factory. */
import java.util.List;

public final class Pair<A, B> {
    private final A first; private final B second;
    private Pair(A a, B b) { first = a; second = b; }
    public static <A, B> Pair<A, B> of(A a, B b) { return new Pair<>(a, b); }
    @Override public String toString() { return "(" + first + ", " + second + ")"; }
    public static void main(String[] args) { System.out.println(List.of(of(1, 'c'))); }
}
```

```cpp
#include <iostream>
#include <vector>

// A template, a lambda and a raw string.
template <typename T>
T sum(const std::vector<T>& v) {
    T total{};
    for (const auto& x : v) total += x;
    return total;
}

int main() {
    auto twice = [](int x) { return 2 * x; };
    std::cout << sum<int>({1, 2, 3}) << twice(4) << R"(raw "text")" << '\n';
    return 0;
}
```

```csharp
using System;
using System.Linq;

namespace Demo {
    /// <summary>Records, LINQ and interpolation.</summary>
    public record Person(string Name, int Age);
    public static class Program {
        public static void Main() {
            var people = new[] { new Person("Ada", 36), new Person("Alan", 41) };
            foreach (var p in people.Where(p => p.Age > 40)) Console.WriteLine($"{p.Name} is {p.Age}");
        }
    }
}
```

```typescript
// Interfaces, generics and a type guard.
interface Shape { kind: "circle" | "square"; size: number; }
type Maybe<T> = T | undefined;
function isCircle(s: Shape): s is Shape & { kind: "circle" } { return s.kind === "circle"; }
export const area = <T extends Shape>(s: T): number => isCircle(s) ? Math.PI * s.size ** 2 : s.size * s.size;
let m: Maybe<string> = `area ${area({ kind: "square", size: 2 })}`;
```

```c
#include <stdio.h>
#define MAX(a, b) ((a) > (b) ? (a) : (b))

/* A struct, a pointer loop and a format string. */
struct buffer { char data[64]; size_t len; };

int main(void) {
    struct buffer b = { "hello", 5 };
    for (const char *p = b.data; *p; ++p) putchar(*p);
    printf("\n%d %s\n", MAX(3, 7), "done");
    return 0;
}
```

```sql
-- A common table expression with a join and a window function.
WITH recent AS (
    SELECT id, author, created_at FROM posts WHERE created_at > '2024-01-01'
)
SELECT r.author, COUNT(*) AS n, RANK() OVER (ORDER BY COUNT(*) DESC) AS place
FROM recent r JOIN users u ON u.id = r.author
GROUP BY r.author HAVING COUNT(*) > 2;
```

```go
package main

import (
	"fmt"
	"strings"
)

// A goroutine, a channel and a raw string.
func main() {
	ch := make(chan string, 1)
	go func() { ch <- strings.ToUpper(`raw "go" string`) }()
	select {
	case s := <-ch:
		fmt.Printf("%s %d\n", s, len(s))
	}
}
```

```rust
use std::collections::HashMap;

/// Traits, lifetimes and a macro.
#[derive(Debug, Clone)]
struct Word<'a> { text: &'a str, count: usize }

fn count(text: &str) -> HashMap<&str, usize> {
    let mut map = HashMap::new();
    for w in text.split_whitespace() { *map.entry(w).or_insert(0) += 1; }
    map
}

fn main() {
    let w = Word { text: "hi", count: 1 };
    println!("{:?} {}", w, count("a b a").len());
}
```

```kotlin
// Data classes, extension functions and string templates.
data class User(val name: String, val age: Int = 0)

fun String.shout(): String = uppercase() + "!"

fun main() {
    val users = listOf(User("ann", 30), User("bob"))
    users.filter { it.age > 18 }.forEach { println("${it.name.shout()} is ${it.age}") }
}
```

```swift
import Foundation

// Protocols, optionals and closures.
protocol Named { var name: String { get } }
struct Cat: Named { let name: String }

func describe(_ items: [Named]) -> String {
    items.map { "\($0.name)" }.joined(separator: ", ")
}

let pet: Cat? = Cat(name: "Tom")
if let p = pet { print(describe([p])) }
```

```bash
#!/usr/bin/env bash
# Functions, parameter expansion and a here-document.
set -euo pipefail
greet() { local name="${1:-world}"; echo "Hello, ${name}"; }
for f in *.md; do
  [[ -f "$f" ]] && greet "$(basename "$f" .md)"
done
cat <<MSG
done at $(date +%H:%M)
MSG
```

```objectivec
#import <Foundation/Foundation.h>

// An interface, an implementation and a message send.
@interface Greeter : NSObject
@property (nonatomic, copy) NSString *name;
- (NSString *)greeting;
@end

@implementation Greeter
- (NSString *)greeting { return [NSString stringWithFormat:@"Hello, %@", self.name]; }
@end
```

```json
{
  "name": "wrenfold",
  "version": 1,
  "tags": ["markdown", "editor"],
  "nested": { "enabled": true, "ratio": 0.5, "none": null }
}
```

```dockerfile
# A two-stage build.
FROM debian:bookworm AS build
RUN apt-get update && apt-get install -y --no-install-recommends g++ \
    && rm -rf /var/lib/apt/lists/*
COPY . /src
WORKDIR /src
ENV MODE="release"
CMD ["./run", "--quiet"]
```

```toml
# Tables, arrays and inline tables.
title = "Example"
[owner]
name = "Ada"
dob = 1815-12-10T00:00:00Z
[database]
ports = [8000, 8001]
limits = { cpu = 2, memory = "1 GiB" }
```

```diff
diff --git a/readme.md b/readme.md
index 83db48f..bf269f4 100644
--- a/readme.md
+++ b/readme.md
@@ -1,3 +1,3 @@
 # Title
-old line
+new line
```

```css
/* Selectors, custom properties and a media query. */
:root { --accent: #3366ff; }
a:hover, .note > p::first-line { color: var(--accent); font-weight: 600; }
@media (max-width: 600px) { body { margin: 0 auto; padding: 1rem 2%; } }
```

```html
<!DOCTYPE html>
<html lang="en">
<head>
  <style>body { color: #333; }</style>
  <script>document.addEventListener("load", () => console.log("ready"));</script>
</head>
<body><p class="note">Hello &amp; welcome <!-- a comment --></p></body>
</html>
```

```yaml
# Mappings, sequences and block scalars.
name: build
on: [push]
jobs:
  test:
    runs-on: ubuntu-latest
    steps:
      - uses: actions/checkout@v4
      - run: |
          make test
          echo "done"
```

```objective-c++
#import <Foundation/Foundation.h>
#include <string>

// Objective-C messages mixed with C++ types.
@interface Box : NSObject
- (std::string)label;
@end

@implementation Box
- (std::string)label { return std::string([@"box" UTF8String]); }
@end
```
)CORPUS";

}  // namespace

// The view points into a string literal, so it stays valid for the whole run of the program and
// the caller has nothing to free.
std::string_view warm_up_corpus() { return corpus; }

// Blocks the calling thread until the whole text is highlighted. Nothing is caught here, so an
// exception thrown by the session reaches the caller.
void warm_up() {
    HighlightTheme theme;
    // Opaque black, as the last component is alpha. The colour has no effect on the outcome
    // because the styled text is discarded. No rules are added: from an empty rule list
    // grammar_theme() builds no items, and resolve() then answers with this foreground for every
    // stack.
    theme.foreground = Rgba{0, 0, 0, 255};
    // The session is destroyed on return, so whatever is to stay warm has to live outside it.
    Session session(theme);
    // The first result may leave lines pending, so it does not prove that the later snippets were
    // reached. Each round replaces `update` with the newest result, and the loop ends once
    // pending_from_line is unset. Passing the largest uint32_t value lets a single round go as far
    // as the argument's type allows. Without the loop, languages near the end of the text, such as
    // YAML, could stay cold.
    auto update = session.set_text(corpus);
    while (update.pending_from_line) update = session.continue_highlight(std::numeric_limits<uint32_t>::max());
}

}  // namespace hueloom
