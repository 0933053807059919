#!/usr/bin/env python3
"""Wrenfold beside two peers, as a user meets them: gnome-text-editor (GTK) and apostrophe (GTK and
WebKit, Markdown). Under one private X server, on the same note, in an order that rotates every
round, for each editor:
  first key    process start to the first key typed that reached the note
  word saved   process start to a typed word on disk: from the moment the window maps, rounds of a
               short word typed through XTest (xdotool) 30 ms a key, then Ctrl+S, until the file
               holds a whole word
  PSS          of the process and everything it started, settled: with that one window, and with
               three windows (the second and third notes opened through the running instance)
Beside them WebKitGTK's floor (bench/bare_web_pages): start to a bare page's script, and PSS with
one and with three windows of one bare page each.

Not a test; CI never runs it. From the repository root, after bench/peers_setup.sh and
  cmake --preset default -DWREN_BUILD_BENCH=ON && cmake --build --preset default --target wrenfold bare_web_pages
run it, private X server included, on the cores kept for benchmarks:
  taskset -c 0,1 scripts/gui-test bench/peer_editors.py [ROUNDS, default 5]
It starts its own session bus (the peers' and Wrenfold's second windows reach the first instance
through it); every run gets fresh XDG folders and in-memory GSettings.
"""
import os
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
BUILD = ROOT / "build" / "default"
KEY_GAP_S = 0.030
SAVE_WAIT_S = 0.250
RUN_LIMIT_S = 60.0
WORD = re.compile(r"k\d\dq")

NOTE = """# Field notes

A note of the usual kind: a heading, some paragraphs, a list, a table and a code block, so that
every editor colours and lays out a little of everything.

## Observations

- Wrens sing loudest at dawn, when the air is still.
- The nest is a dome of moss with a side door.
- A pair raises two broods in a good year.

| Day | Birds | Weather |
|-----|-------|---------|
| 1   | 4     | clear   |
| 2   | 6     | rain    |

```python
def count(birds):
    return sum(1 for bird in birds if bird.singing)
```

Some *emphasis*, some **strong words**, a [link](https://example.org) and `inline code`.
""" * 4


class Editor:
    """`three` gives the command that opens three notes in three windows of one process, and the
    commands that follow it (each hands its note to the running instance and exits)."""

    def __init__(self, name, binary, three):
        self.name, self.binary, self.three = name, binary, three

    def one(self, note):
        return [self.binary, note]


def all_at_once(binary):
    return lambda notes: ([binary, *notes], [])


def editors():
    wrenfold = str(BUILD / "app" / "wrenfold")
    # gnome-text-editor opens several files as tabs of one window; apostrophe's second start is an
    # instance of its own.
    return [
        Editor("wrenfold", wrenfold, all_at_once(wrenfold)),
        Editor("gnome-text-editor", "gnome-text-editor",
               lambda notes: (["gnome-text-editor", notes[0]],
                              [["gnome-text-editor", "--new-window", note] for note in notes[1:]])),
        Editor("apostrophe", "apostrophe", all_at_once("apostrophe")),
    ]


# --- processes -------------------------------------------------------------------------------------

def process_tree(root):
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            stat = Path(f"/proc/{entry}/stat").read_text()
        except OSError:
            continue
        # "pid (comm) state ppid ...": the command may hold spaces and parentheses.
        parent = int(stat[stat.rfind(")") + 2:].split()[1])
        children.setdefault(parent, []).append(int(entry))
    tree = [root]
    for pid in tree:
        tree.extend(children.get(pid, []))
    return tree


def tree_pss_mb(root):
    total_kb = 0
    for pid in process_tree(root):
        try:
            for line in Path(f"/proc/{pid}/smaps_rollup").read_text().splitlines():
                if line.startswith("Pss:"):
                    total_kb += int(line.split()[1])
                    break
        except OSError:
            pass
    return total_kb / 1024


def tree_cpu_s(root):
    ticks = 0
    for pid in process_tree(root):
        try:
            stat = Path(f"/proc/{pid}/stat").read_text()
        except OSError:
            continue
        fields = stat[stat.rfind(")") + 2:].split()
        ticks += int(fields[11]) + int(fields[12])  # utime, stime
    return ticks / os.sysconf("SC_CLK_TCK")


def settle(root, limit_s=30.0):
    """Waits until the tree has used under 2% of a core for a whole second (at most `limit_s`)."""
    deadline = time.monotonic() + limit_s
    before = tree_cpu_s(root)
    while time.monotonic() < deadline:
        time.sleep(1.0)
        now = tree_cpu_s(root)
        if now - before < 0.02:
            return
        before = now


def stop(process):
    tree = process_tree(process.pid)
    process.terminate()
    try:
        process.wait(5)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
    # WebKit's helpers follow their parent out shortly; the next run must not share the machine.
    deadline = time.monotonic() + 5
    while any(Path(f"/proc/{pid}").exists() for pid in tree[1:]) and time.monotonic() < deadline:
        time.sleep(0.05)
    for pid in tree[1:]:
        try:
            os.kill(pid, signal.SIGKILL)
        except OSError:
            pass


class Scratch:
    """Fresh XDG folders and the note files for one run."""

    def __init__(self):
        self.root = Path(tempfile.mkdtemp(prefix="wren-peers-"))
        self.env = dict(os.environ, GSETTINGS_BACKEND="memory")
        for name in ("config", "data", "cache", "state"):
            (self.root / name).mkdir()
            self.env[f"XDG_{name.upper()}_HOME"] = str(self.root / name)
        (self.root / "notes").mkdir()

    def note(self, name):
        path = self.root / "notes" / name
        path.write_text(NOTE)
        return str(path)

    def start(self, argv, capture=False):
        return subprocess.Popen(argv, env=self.env, stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE if capture else subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL, text=capture)

    def remove(self):
        shutil.rmtree(self.root, ignore_errors=True)


# --- X ---------------------------------------------------------------------------------------------

def visible_windows(pid):
    found = subprocess.run(["xdotool", "search", "--all", "--onlyvisible", "--pid", str(pid), "--name", ""],
                           capture_output=True, text=True)
    return found.stdout.split()


def wait_for_windows(process, count, limit_s):
    deadline = time.monotonic() + limit_s
    while time.monotonic() < deadline and process.poll() is None:
        windows = visible_windows(process.pid)
        if len(windows) >= count:
            return windows
        time.sleep(0.01)
    return None


def key(*keys):
    subprocess.run(["xdotool", "key", *keys], check=True)


def keysym(char):
    return "space" if char == " " else char


# --- measurements ----------------------------------------------------------------------------------

def inserted_text(before, after):
    start = 0
    while start < min(len(before), len(after)) and before[start] == after[start]:
        start += 1
    end = 0
    while end < min(len(before), len(after)) - start and before[-1 - end] == after[-1 - end]:
        end += 1
    return after[start:len(after) - end]


def typing_run(editor):
    """Start to first key accepted and to a typed word saved, then PSS with the one window."""
    scratch = Scratch()
    path = scratch.note("Field notes.md")
    started = time.monotonic()
    process = scratch.start(editor.one(path))
    try:
        windows = wait_for_windows(process, 1, RUN_LIMIT_S)
        if not windows:
            raise RuntimeError(f"{editor.name}: no window within {RUN_LIMIT_S:.0f} s")
        shown = time.monotonic()
        # The private server runs no window manager: focus the new window as one would.
        subprocess.run(["xdotool", "windowfocus", "--sync", windows[0]], check=True)
        sent = []  # (character, moment), every key typed into the note
        saved = None
        rounds = 0
        while saved is None and time.monotonic() - started < RUN_LIMIT_S:
            rounds += 1
            for char in f"k{rounds % 100:02d}q ":
                key(keysym(char))
                sent.append((char, time.monotonic()))
                time.sleep(KEY_GAP_S)
            key("ctrl+s")
            until = time.monotonic() + SAVE_WAIT_S
            while saved is None and time.monotonic() < until:
                if WORD.search(Path(path).read_text(errors="replace")):
                    saved = time.monotonic()
                time.sleep(0.005)
        if saved is None:
            raise RuntimeError(f"{editor.name}: no typed word on disk within {RUN_LIMIT_S:.0f} s")
        # Once the last save has landed the note holds what the editor took, in one stretch when
        # it kept the keys in order. An editor that takes keys before its file has loaded may put
        # them after the file's text: then the count of keys gained tells the first key taken.
        settle(process.pid)
        typed = "".join(char for char, _ in sent)
        final = Path(path).read_text(errors="replace")
        reached = inserted_text(NOTE, final)
        in_order = bool(reached) and reached in typed
        if in_order:
            first = typed.find(reached)
        else:
            first = min(max(len(typed) - (len(final) - len(NOTE)), 0), len(typed) - 1)
            print(f"  {editor.name}: typed {typed!r}, the note gained {reached[:80]!r}...",
                  flush=True)
        return {
            "shown": shown - started,
            "first key": sent[first][1] - started,
            "word saved": saved - started,
            "rounds": rounds,
            "in order": in_order,
            "PSS 1": tree_pss_mb(process.pid),
        }
    finally:
        stop(process)
        scratch.remove()


def three_window_run(editor):
    scratch = Scratch()
    notes = [scratch.note(name) for name in ("One.md", "Two.md", "Three.md")]
    first, more = editor.three(notes)
    process = scratch.start(first)
    try:
        if more and not wait_for_windows(process, 1, RUN_LIMIT_S):
            raise RuntimeError(f"{editor.name}: no first window")
        for argv in more:
            scratch.start(argv).wait(RUN_LIMIT_S)
        if not wait_for_windows(process, 3, RUN_LIMIT_S):
            raise RuntimeError(f"{editor.name}: fewer than three windows")
        settle(process.pid)
        return {"PSS 3": tree_pss_mb(process.pid)}
    finally:
        stop(process)
        scratch.remove()


def bare_run(windows):
    scratch = Scratch()
    started = time.monotonic()
    process = scratch.start([str(BUILD / "bench" / "bare_web_pages"), str(windows), "1"], capture=True)
    try:
        for _ in range(windows):
            if process.stdout.readline().strip() != "Bare page ready":
                raise RuntimeError("bare_web_pages: a page did not run its script")
        ready = time.monotonic() - started
        settle(process.pid)
        return ready, tree_pss_mb(process.pid)
    finally:
        stop(process)
        scratch.remove()


def measure_floor():
    ready, one = bare_run(1)
    _, three = bare_run(3)
    return {"first key": ready, "PSS 1": one, "PSS 3": three}


# --- report ----------------------------------------------------------------------------------------

def summary(values):
    return f"{min(values):8.2f} {statistics.median(values):8.2f} {max(values):8.2f}"


def report(figures, names):
    rows = [("shown", "s", "start to window mapped"), ("first key", "s", "start to first key accepted"),
            ("word saved", "s", "start to typed word saved"), ("rounds", "", "rounds of keys until saved"),
            ("PSS 1", "MB", "PSS, one window"), ("PSS 3", "MB", "PSS, three windows")]
    print(f"\n{'':32}{'':20}{'min':>8} {'median':>8} {'max':>8}")
    for key_name, unit, label in rows:
        for name in names:
            values = [run[key_name] for run in figures[name] if key_name in run]
            if values:
                print(f"{label + (' (' + unit + ')' if unit else ''):32}{name:20}{summary(values)}")
    for name in names:
        if any(not run.get("in order", True) for run in figures[name]):
            print(f"{name}: keys reached the note out of order or with gaps in some rounds")
    print("bare_web_pages: 'first key' is start to the bare page's script")


def main():
    if not os.environ.get("DBUS_SESSION_BUS_ADDRESS"):
        os.execvp("dbus-run-session", ["dbus-run-session", "--", sys.executable, *sys.argv])
    rounds = int(sys.argv[1]) if len(sys.argv) > 1 else 5
    if shutil.which("xset"):  # no key repeats from an xdotool descheduled between press and release
        subprocess.run(["xset", "r", "off"], check=False)
    measured = editors()
    names = [e.name for e in measured] + ["bare_web_pages"]
    figures = {name: [] for name in names}
    print(f"load average at start: {' '.join(f'{x:.1f}' for x in os.getloadavg())}; "
          f"cores {sorted(os.sched_getaffinity(0))}", flush=True)
    for r in range(rounds):
        order = measured[r % len(measured):] + measured[:r % len(measured)]
        for editor in order:
            run = typing_run(editor)
            run.update(three_window_run(editor))
            figures[editor.name].append(run)
            print(f"round {r + 1} {editor.name:18} " + "  ".join(
                f"{k} {v:.2f}" if isinstance(v, float) else f"{k} {v}" for k, v in run.items()), flush=True)
        floor = measure_floor()
        figures["bare_web_pages"].append(floor)
        print(f"round {r + 1} {'bare_web_pages':18} " + "  ".join(f"{k} {v:.2f}" for k, v in floor.items()),
              flush=True)
    print(f"load average at end: {' '.join(f'{x:.1f}' for x in os.getloadavg())}")
    report(figures, names)
    return 0


if __name__ == "__main__":
    sys.exit(main())
