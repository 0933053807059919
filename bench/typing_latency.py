#!/usr/bin/env python3
"""How far typing falls behind, Wrenfold beside gnome-text-editor, under one private X server,
in an order that rotates every round:
  burst N cps   keys at N characters a second for BURST_S through XTest; "shown" is the last key
                to the last change of the window's picture that follows it (frames are read back
                from the server; a change narrower than a glyph is a caret blink and does not
                count), "saved" the last key to the whole burst on disk after Ctrl+S pressed at once
  big note      a note of BIG_MB: single keys a second apart, each key to its change on screen;
                then Ctrl+W to the first change of the picture (the dialog asking to save)
Every figure is printed with the load average beside it.

Not a test; CI never runs it. From the repository root, with gnome-text-editor installed and
  cmake --preset release && cmake --build --preset release --target wrenfold
run it on the cores kept for benchmarks:
  taskset -c 2-7 scripts/gui-test bench/typing_latency.py [ROUNDS, default 5] [--big-only|--no-big] [--wrenfold-only]
"""
import ctypes
import ctypes.util
import os
import shutil
import statistics
import subprocess
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import peer_editors as peers  # noqa: E402

# WREN_BUILD names another build to measure (the one before a change, say).
peers.BUILD = Path(os.environ.get("WREN_BUILD", peers.ROOT / "build" / "release"))
BURST_S = 10.0
RATES = tuple(int(r) for r in os.environ.get("WREN_RATES", "50,100").split(","))
BIG_MB = 45
BIG_KEYS = 8
SETTLE_S = 1.5          # a picture unchanged this long after the last key is final
LIMIT_S = 120.0
GLYPH_MIN_PX = 5        # narrower changes are the caret blinking
LETTERS = "abcdefghijklmnopqrstuvwxyz"


# --- X through Xlib and XTest ----------------------------------------------------------------------

class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int),
                ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                ("bits_per_pixel", ctypes.c_int)]


class Display:
    def __init__(self):
        self.x = ctypes.CDLL(ctypes.util.find_library("X11"))
        self.xtst = ctypes.CDLL(ctypes.util.find_library("Xtst"))
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XGetImage.restype = ctypes.POINTER(XImage)
        self.x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                     ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        self.x.XStringToKeysym.restype = ctypes.c_ulong
        self.x.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.x.XFlush.argtypes = [ctypes.c_void_p]
        self.x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.x.XFree.argtypes = [ctypes.c_void_p]
        self.xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.display = self.x.XOpenDisplay(None)
        if not self.display:
            raise RuntimeError("no X display")
        self.root = self.x.XDefaultRootWindow(ctypes.c_void_p(self.display))
        self.codes = {}

    def code(self, name):
        if name not in self.codes:
            sym = self.x.XStringToKeysym(name.encode())
            self.codes[name] = self.x.XKeysymToKeycode(self.display, sym)
        return self.codes[name]

    def key(self, *names):
        for name in names:
            self.xtst.XTestFakeKeyEvent(self.display, self.code(name), 1, 0)
        for name in reversed(names):
            self.xtst.XTestFakeKeyEvent(self.display, self.code(name), 0, 0)
        self.x.XFlush(self.display)

    def frame(self, width=1280, height=800):
        """The screen's picture as rows of bytes."""
        image = self.x.XGetImage(self.display, self.root, 0, 0, width, height, 0xFFFFFFFF, 2)
        if not image:
            raise RuntimeError("XGetImage failed")
        line = image.contents.bytes_per_line
        data = ctypes.string_at(image.contents.data, line * height)
        # XDestroyImage is a macro: the data and the structure go back to Xlib's allocator.
        self.x.XFree(ctypes.c_void_p(image.contents.data))
        self.x.XFree(ctypes.cast(image, ctypes.c_void_p))
        return [data[row * line:(row + 1) * line] for row in range(height)]


def first_difference(a, b):
    low, high = 0, len(a)
    while low < high:
        middle = (low + high) // 2
        if a[:middle + 1] == b[:middle + 1]:
            low = middle + 1
        else:
            high = middle
    return low


def changed_width_px(before, after):
    """The width of the box around the pixels that differ (0: none)."""
    left, right = None, None
    for row_a, row_b in zip(before, after):
        if row_a == row_b:
            continue
        start = first_difference(row_a, row_b)
        end = len(row_a) - first_difference(row_a[::-1], row_b[::-1])
        left = start if left is None else min(left, start)
        right = end if right is None else max(right, end)
    return 0 if left is None else (right - left) // 4


def first_change_after(display, before, limit_s=LIMIT_S):
    deadline = time.monotonic() + limit_s
    while time.monotonic() < deadline:
        current = display.frame()
        if changed_width_px(before, current) >= GLYPH_MIN_PX:
            return time.monotonic()
    return None


# --- runs ------------------------------------------------------------------------------------------

def start_editor(editor, scratch, path, limit_s=LIMIT_S):
    process = scratch.start(editor.one(path))
    windows = peers.wait_for_windows(process, 1, limit_s)
    if not windows:
        peers.stop(process)
        raise RuntimeError(f"{editor.name}: no window within {limit_s:.0f} s")
    subprocess.run(["xdotool", "windowsize", "--sync", windows[0], "1280", "800"], check=False)
    subprocess.run(["xdotool", "windowmove", "--sync", windows[0], "0", "0"], check=False)
    subprocess.run(["xdotool", "windowfocus", "--sync", windows[0]], check=True)
    return process


def wait_until_typing_shows(display, limit_s=LIMIT_S):
    """Types one key and waits for it: the editor is ready for the run."""
    before = display.frame()
    sent = time.monotonic()
    display.key("x")
    if first_change_after(display, before, limit_s) is None:
        raise RuntimeError("the first key never showed")
    time.sleep(SETTLE_S)
    return time.monotonic() - sent


def text_on_disk(path):
    try:
        return Path(path).read_text(errors="replace")
    except OSError:
        return ""


def burst_run(editor, display, rate):
    scratch = peers.Scratch()
    path = scratch.note("Field notes.md")
    process = start_editor(editor, scratch, path)
    try:
        wait_until_typing_shows(display)
        typed = "".join(LETTERS[i % len(LETTERS)] if i % 6 else " " for i in range(int(rate * BURST_S)))
        gap = 1.0 / rate
        began = time.monotonic()
        for i, char in enumerate(typed):
            # Keys on a schedule, not after each other: a slow send does not slow the rate.
            delay = began + i * gap - time.monotonic()
            if delay > 0:
                time.sleep(delay)
            display.key("space" if char == " " else char)
        last_key = time.monotonic()
        display.key("Control_L", "s")
        # The picture and the file are watched together: the last change on screen and the
        # moment the whole burst is on disk.
        saved, shown = None, None
        previous = display.frame()
        quiet_from = time.monotonic()
        while time.monotonic() - last_key < LIMIT_S:
            current = display.frame()
            now = time.monotonic()
            if changed_width_px(previous, current) >= GLYPH_MIN_PX:
                shown = quiet_from = now
            previous = current
            if saved is None and ("x" + typed) in text_on_disk(path):
                saved = time.monotonic()
            if saved is not None and now - quiet_from >= SETTLE_S:
                break
        if saved is None:
            reached = peers.inserted_text(peers.NOTE, text_on_disk(path))
            print(f"  {editor.name}: {len(typed) + 1} keys typed, the note on disk gained {len(reached)}: "
                  f"{reached[:60]!r}...{reached[-60:]!r}", flush=True)
        return {"shown": (shown - last_key) * 1000 if shown else float("nan"),
                "saved": (saved - last_key) * 1000 if saved else float("nan"),
                "load": os.getloadavg()[0]}
    finally:
        peers.stop(process)
        scratch.remove()


def big_run(editor, display):
    scratch = peers.Scratch()
    path = scratch.root / "notes" / "Big.md"
    unit = peers.NOTE.encode()
    path.write_bytes(unit * (BIG_MB * 1024 * 1024 // len(unit)))
    process = start_editor(editor, scratch, str(path))
    try:
        first = wait_until_typing_shows(display)
        keys = []
        for i in range(BIG_KEYS):
            before = display.frame()
            sent = time.monotonic()
            display.key(LETTERS[i])
            shown = first_change_after(display, before, 30.0)
            keys.append((shown - sent) * 1000 if shown else float("nan"))
            time.sleep(1.0)
        before = display.frame()
        sent = time.monotonic()
        display.key("Control_L", "w")
        asked = first_change_after(display, before, LIMIT_S)
        print(f"  {editor.name} big note keys (ms): {' '.join(f'{k:.0f}' for k in keys)}", flush=True)
        return {"first key": first * 1000, "key median": statistics.median(keys), "key max": max(keys),
                "close asked": (asked - sent) * 1000 if asked else float("nan"),
                "load": os.getloadavg()[0]}
    finally:
        peers.stop(process)
        scratch.remove()


def main():
    if not os.environ.get("DBUS_SESSION_BUS_ADDRESS"):
        os.execvp("dbus-run-session", ["dbus-run-session", "--", sys.executable, *sys.argv])
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    rounds = int(args[0]) if args else 5
    big = "--no-big" not in sys.argv
    bursts = "--big-only" not in sys.argv
    if shutil.which("xset"):
        subprocess.run(["xset", "r", "off"], check=False)
    display = Display()
    names = ("wrenfold",) if "--wrenfold-only" in sys.argv else ("wrenfold", "gnome-text-editor")
    measured = [e for e in peers.editors() if e.name in names and shutil.which(e.binary)]
    print(f"editors {[e.name for e in measured]}; load average at start: "
          f"{' '.join(f'{x:.2f}' for x in os.getloadavg())}; cores {sorted(os.sched_getaffinity(0))}", flush=True)
    figures = {}
    for r in range(rounds):
        order = measured[r % len(measured):] + measured[:r % len(measured)]
        for editor in order:
            runs = [(f"burst {rate} cps", lambda e=editor, rate=rate: burst_run(e, display, rate))
                    for rate in RATES] if bursts else []
            if big:
                runs.append((f"big note {BIG_MB} MB", lambda e=editor: big_run(e, display)))
            for name, run in runs:
                try:
                    result = run()
                except RuntimeError as error:
                    print(f"round {r + 1} {editor.name:18} {name}: {error}", flush=True)
                    continue
                figures.setdefault((editor.name, name), []).append(result)
                print(f"round {r + 1} {editor.name:18} {name:16} " +
                      "  ".join(f"{k} {v:.1f}" for k, v in result.items()), flush=True)
    print(f"\nload average at end: {' '.join(f'{x:.2f}' for x in os.getloadavg())}")
    print(f"{'':44}{'min':>9} {'median':>9} {'max':>9}   load (median)")
    for (editor, name), runs in figures.items():
        for key in runs[0]:
            if key == "load":
                continue
            values = [run[key] for run in runs]
            loads = statistics.median(run["load"] for run in runs)
            print(f"{editor:18} {name:16} {key + ' ms':10}{min(values):9.1f} {statistics.median(values):9.1f} "
                  f"{max(values):9.1f}   {loads:.2f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
