#!/usr/bin/python3
"""The window's first frames as the screen shows them: the bench build on a
private desktop (as idle_bench.py makes it), the window's place on the screen
grabbed every 50 ms from the moment it is asked to show, each frame compared
with the finished one (grabbed once nothing has changed for a while).

Cases: `tray`, set up and started with --minimized, then shown by the tray
icon's activation (its first show); `again`, the same shown, closed to the tray
and shown again; `start`, set up and started without the flag, so the window
shows as soon as the start has read its settings, frames from the window's
making on. Each shows the status screen. Its title bar (the crest, the name in
the display font, the minimise and close icons) and heading (the text font)
stay as they are while it shows, so a frame where they differ from the finished
one was drawn before its fonts or icons were there; the rest of the window
changes with what the program does (a check the show starts, the start's own
steps). The frames go to build/artifacts/first-frames/<case>/ as PNG files.
"""
import argparse
import ctypes
import re
import shutil
import struct
import subprocess
import sys
import time
import zlib
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import idle_bench  # noqa: E402 (the desktop, the service and the program's set-up)

ROOT = idle_bench.ROOT


class Screen:
    """Grabs a rectangle of the X screen (the root window, so a frame of the
    window unmapped is a frame of what lies beneath)."""

    def __init__(self, display):
        self.xlib = ctypes.CDLL("libX11.so.6")
        self.xlib.XOpenDisplay.restype = ctypes.c_void_p
        self.xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.xlib.XDefaultRootWindow.restype = ctypes.c_ulong
        self.xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.xlib.XGetImage.restype = ctypes.c_void_p
        self.xlib.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                        ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        self.xlib.XDestroyImage.argtypes = [ctypes.c_void_p]
        self.xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.display = self.xlib.XOpenDisplay(display.encode())
        if not self.display:
            raise SystemExit(f"first_frames: cannot open the display {display}")
        self.root = self.xlib.XDefaultRootWindow(self.display)

    def grab(self, left, top, width, height):
        """The rectangle's pixels as RGB bytes, a row after the other."""
        image = self.xlib.XGetImage(self.display, self.root, left, top, width, height,
                                    0xFFFFFFFF, 2)  # AllPlanes, ZPixmap
        # XImage: width, height, xoffset, format (ints), data (char*), ...,
        # bytes_per_line at 44, bits_per_pixel at 48.
        data_at = ctypes.c_void_p.from_address(image + 16).value
        per_line = ctypes.c_int.from_address(image + 44).value
        bits = ctypes.c_int.from_address(image + 48).value
        if bits != 32:
            raise SystemExit(f"first_frames: {bits} bits a pixel, only 32 are read")
        raw = ctypes.string_at(data_at, per_line * height)
        self.xlib.XDestroyImage(image)
        rgb = bytearray(width * height * 3)
        for row in range(height):
            line = raw[row * per_line:row * per_line + width * 4]
            out = memoryview(rgb)[row * width * 3:(row + 1) * width * 3]
            out[0::3], out[1::3], out[2::3] = line[2::4], line[1::4], line[0::4]
        return bytes(rgb)

    def close(self):
        self.xlib.XCloseDisplay(self.display)


def write_png(path, width, height, rgb):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    rows = b"".join(b"\0" + rgb[row * width * 3:(row + 1) * width * 3] for row in range(height))
    path.write_bytes(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
                     + chunk(b"IDAT", zlib.compress(rows, 6)) + chunk(b"IEND", b""))


def difference(width, frame, finished):
    """How many pixels differ, and the box around them (left, top, right, bottom)."""
    stride = width * 3
    count, box = 0, None
    for row in range(len(frame) // stride):
        a, b = frame[row * stride:(row + 1) * stride], finished[row * stride:(row + 1) * stride]
        if a == b:
            continue
        columns = [x for x in range(width) if a[x * 3:x * 3 + 3] != b[x * 3:x * 3 + 3]]
        count += len(columns)
        left, right = columns[0], columns[-1]
        box = (left, row, right, row) if box is None else \
            (min(box[0], left), box[1], max(box[2], right), row)
    return count, box


# What each frame is compared in: left, top, right, bottom.
PARTS = {"title bar": (0, 0, 420, 40), "heading": (0, 40, 250, 135), "window": (0, 0, 420, 680)}


def crop(frame, width, left, top, right, bottom):
    stride = width * 3
    return b"".join(frame[row * stride + left * 3:row * stride + right * 3] for row in range(top, bottom))


def place(desktop):
    """The window's rectangle on the screen once it shows: it is made hidden and
    centred when it first maps (the screen is 1920 by 1080)."""
    window, _, _, width = desktop.window("Quillmark")
    info = subprocess.run(["xwininfo", "-id", window, "-display", desktop.display],
                          capture_output=True, text=True).stdout
    height = int(re.search(r"Height:\s+(\d+)", info).group(1))
    return (1920 - width) // 2, (1080 - height) // 2, width, height


def check_place(desktop, rectangle):
    _, left, top, _ = desktop.window("Quillmark")
    if (left, top) != rectangle[:2]:
        raise SystemExit(f"first_frames: the window showed at {left}, {top}, not at {rectangle[:2]}")


def activate(desktop, item):
    subprocess.run(["gdbus", "call", "--address", desktop.bus, "--dest", item, "--object-path",
                    "/StatusNotifierItem", "--method", "org.kde.StatusNotifierItem.Activate", "0", "0"],
                   check=True, capture_output=True)


def grab_frames(screen, rectangle, seconds, interval, trigger=lambda: None):
    """The screen beneath before `trigger`, then frames every `interval` for
    `seconds` from it, each with its time from the trigger."""
    blank = screen.grab(*rectangle)
    start = time.monotonic()
    trigger()
    frames = []
    while True:
        now = time.monotonic() - start
        if now > seconds:
            return blank, frames
        frames.append((now, screen.grab(*rectangle)))
        time.sleep(max(0.0, interval * len(frames) - (time.monotonic() - start)))


def settled(screen, rectangle, quiet=1.0):
    """The frame once nothing has changed on the screen for `quiet` seconds."""
    last, since = screen.grab(*rectangle), time.monotonic()
    while time.monotonic() - since < quiet:
        time.sleep(0.1)
        frame = screen.grab(*rectangle)
        if frame != last:
            last, since = frame, time.monotonic()
    return last


def run_case(name, args):
    desktop = idle_bench.Desktop(f"frames-{name}")
    screen = None
    try:
        idle_bench.start_service(desktop, args)
        forever = idle_bench.seed_folder(desktop, args)
        idle_bench.seed_token(desktop, args)
        program, item = idle_bench.start_program(desktop, args, minimized=name != "start")
        screen = Screen(desktop.display)
        if name == "start":
            # From the moment the window exists (it is made hidden, at once on start).
            idle_bench.wait_for("the window", lambda: desktop.windows("Quillmark"), 120)
            rectangle = place(desktop)
            blank, frames = grab_frames(screen, rectangle, args.seconds + 3, args.interval)
        else:
            idle_bench.wait_for("the addon's install",
                                (forever / "Interface/AddOns/Quillmark/Quillmark.toc").exists, 120)
            idle_bench.wait_for("the uploads", lambda: re.fullmatch(
                r"Quillmark: [1-9]\d* uploaded", idle_bench.tooltip(desktop, item)), 120)
            rectangle = place(desktop)
            if name == "again":
                activate(desktop, item)
                idle_bench.wait_shown(desktop)
                settled(screen, rectangle)
                idle_bench.close_to_tray(desktop)
            time.sleep(args.settle)
            blank, frames = grab_frames(screen, rectangle, args.seconds, args.interval,
                                        lambda: activate(desktop, item))
        finished = settled(screen, rectangle)
        check_place(desktop, rectangle)
        if program.process.poll() is not None:
            raise SystemExit(f"first_frames: the program ended:\n{program.err.read_text()}")
        return rectangle, blank, frames, finished
    finally:
        if screen:
            screen.close()
        desktop.close()


def report(name, rectangle, blank, frames, finished, folder):
    _, _, width, height = rectangle
    shutil.rmtree(folder, ignore_errors=True)
    folder.mkdir(parents=True)
    write_png(folder / "finished.png", width, height, finished)
    trigger = "the window's making" if name == "start" else "the tray icon's activation"
    print(f"\n{name}: frames from {trigger}, against the finished frame")
    # Frames that compare as the one before are told as one line.
    lines = []  # [first time, last time, count, what]
    for number, (at, frame) in enumerate(frames):
        if frame == blank and not lines:
            continue  # not shown yet
        write_png(folder / f"{number:03d}-{at * 1000:04.0f}ms.png", width, height, frame)
        states = []
        for part, (left, top, right, bottom) in PARTS.items():
            count, box = difference(right - left, crop(frame, width, left, top, right, bottom),
                                    crop(finished, width, left, top, right, bottom))
            states.append(f"{part} " + ("as finished" if count == 0 else
                                        f"{count} pixels differ in ({box[0] + left},{box[1] + top})-"
                                        f"({box[2] + left},{box[3] + top})"))
        what = "; ".join(states)
        if lines and lines[-1][3] == what:
            lines[-1][1], lines[-1][2] = at, lines[-1][2] + 1
        else:
            lines.append([at, at, 1, what])
    for first, last, count, what in lines:
        when = f"{first:.3f} s" if count == 1 else f"{first:.3f} to {last:.3f} s ({count} frames)"
        print(f"  {when}: {what}")
    if not lines:
        print("  the window never showed")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--cases", default="tray,again,start", help="tray, again, start (all)")
    parser.add_argument("--seconds", type=float, default=1.5, help="how long to grab frames (1.5 s)")
    parser.add_argument("--interval", type=float, default=0.05, help="between frames (0.05 s)")
    parser.add_argument("--settle", type=float, default=5, help="seconds in the tray before the show (5)")
    parser.add_argument("--frames", default=str(ROOT / "build/artifacts/first-frames"))
    idle_bench.add_program_arguments(parser)
    args = parser.parse_args()
    idle_bench.require_built("first_frames", (args.program, args.service, args.seed_token))
    for name in args.cases.split(","):
        report(name, *run_case(name, args), Path(args.frames) / name)


if __name__ == "__main__":
    main()
