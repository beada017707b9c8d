#!/usr/bin/python3
"""What the program costs while it idles in the tray, and with its window open,
against a trivial page in the same web engine.

The program runs on a private desktop (Xvfb, a bare session bus, a temporary
home) in the state a user leaves it in: signed in, a game folder chosen, the
addon installed, the saved data uploaded, the window hidden, its icon in the
tray. Once it has settled, its memory (PSS and anonymous memory, summed over it
and its web engine's processes) is sampled and the CPU time all of them use (user
and system) is counted over a minute. Then the same for the trivial page program
on a desktop of its own. Both, and their ratio, are printed.

The window's cases measure the CPU time the same way with the window shown, on
what moves there (the set-up flow's pulsing marker on "Find your game", the
approval step while the person approves in the browser, the status screen while
an upload runs) and on the status screen at rest, each against the trivial page
shown; and the window closed to the tray while its page would still animate.
The window closed to the tray once it was shown at the start is measured as the
start in the tray is, memory too, against the trivial page shown once and
hidden again (and, for its memory, the trivial page never shown).
"""
import argparse
import ctypes
import json
import os
import re
import shutil
import signal
import subprocess
import tempfile
import time
import urllib.request
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
HERE = Path(__file__).resolve().parent
# The root the bench build talks to (its preset's service root).
SERVICE_PORT = 47831
SERVICE_ROOT = f"http://127.0.0.1:{SERVICE_PORT}/"
TICKS = os.sysconf("SC_CLK_TCK")


def wait_for(what, check, timeout):
    """Polls check until it gives something true; the timeout only bounds a
    start that went wrong."""
    deadline = time.monotonic() + timeout
    while True:
        value = check()
        if value:
            return value
        if time.monotonic() > deadline:
            raise SystemExit(f"idle_bench: {what} did not happen within {timeout} s")
        time.sleep(0.2)


class Child:
    """A child process whose standard output is read line by line from a file."""

    def __init__(self, argv, env, folder, name):
        self.out = Path(folder) / f"{name}.out"
        self.err = Path(folder) / f"{name}.err"
        self.name = name
        self.process = subprocess.Popen(argv, env=env, stdout=self.out.open("w"),
                                        stderr=self.err.open("w"), start_new_session=True)

    def lines(self):
        return self.out.read_text(errors="replace").splitlines()

    def wait_line(self, what, pattern, timeout=30):
        def found():
            if self.process.poll() is not None:
                raise SystemExit(f"idle_bench: {self.name} ended ({self.process.returncode}) "
                                 f"before {what}:\n{self.err.read_text(errors='replace')}")
            return next((line for line in self.lines() if re.search(pattern, line)), None)
        return wait_for(what, found, timeout)

    def stop(self):
        if self.process.poll() is None:
            os.killpg(self.process.pid, signal.SIGTERM)
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                os.killpg(self.process.pid, signal.SIGKILL)
                self.process.wait()


class Desktop:
    """A virtual X screen and a bare session bus with XDG folders in a temporary
    home, as the end-to-end tests use."""

    def __init__(self, name):
        self.home = Path(tempfile.mkdtemp(prefix=f"quillmark-idle-{name}."))
        self.children = []
        for folder in (".config", ".local/share", ".cache", "runtime"):
            (self.home / folder).mkdir(parents=True)
        (self.home / "runtime").chmod(0o700)
        xvfb = self.start(["Xvfb", "-displayfd", "1", "-screen", "0", "1920x1080x24",
                           "-nolisten", "tcp", "-noreset"], "xvfb", {})
        self.display = ":" + xvfb.wait_line("Xvfb's start", r"^\d+$")
        config = self.home / "session-bus.conf"
        config.write_text(f"""<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir={self.home}/runtime</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
""")
        bus = self.start(["dbus-daemon", f"--config-file={config}", "--nofork", "--nopidfile",
                          "--print-address=1"], "bus", {})
        self.bus = bus.wait_line("the session bus's start", r"^unix:")

    def environment(self):
        env = {k: v for k, v in os.environ.items() if k not in ("WAYLAND_DISPLAY", "ASAN_OPTIONS")}
        env.update(DISPLAY=self.display, DBUS_SESSION_BUS_ADDRESS=self.bus, HOME=str(self.home),
                   XDG_CONFIG_HOME=str(self.home / ".config"),
                   XDG_DATA_HOME=str(self.home / ".local/share"),
                   XDG_CACHE_HOME=str(self.home / ".cache"),
                   XDG_RUNTIME_DIR=str(self.home / "runtime"), GDK_BACKEND="x11", NO_AT_BRIDGE="1")
        return env

    def start(self, argv, name, env=None):
        child = Child(argv, self.environment() if env is None else env, self.home, name)
        self.children.append(child)
        return child

    def windows(self, title):
        """Whether each top-level window of that title is viewable."""
        tree = subprocess.run(["xwininfo", "-root", "-children", "-display", self.display],
                              capture_output=True, text=True).stdout
        ids = re.findall(rf'^\s*(0x[0-9a-f]+) "{re.escape(title)}"', tree, re.M)
        return [("Map State: IsViewable" in subprocess.run(
            ["xwininfo", "-id", window, "-display", self.display],
            capture_output=True, text=True).stdout) for window in ids]

    def window(self, title):
        """The one top-level window of that title: its id, its place on the screen and its width."""
        tree = subprocess.run(["xwininfo", "-root", "-children", "-display", self.display],
                              capture_output=True, text=True).stdout
        window = re.search(rf'^\s*(0x[0-9a-f]+) "{re.escape(title)}"', tree, re.M).group(1)
        info = subprocess.run(["xwininfo", "-id", window, "-display", self.display],
                              capture_output=True, text=True).stdout
        left, top = (int(re.search(rf"Absolute upper-left {axis}:\s+(-?\d+)", info).group(1))
                     for axis in "XY")
        width = int(re.search(r"Width:\s+(\d+)", info).group(1))
        return window, left, top, width

    def close(self):
        for child in reversed(self.children):
            child.stop()
        shutil.rmtree(self.home, ignore_errors=True)


# --- what the processes cost -------------------------------------------------

def descendants(pid):
    """pid and every process below it."""
    parents = {}
    for entry in Path("/proc").iterdir():
        if entry.name.isdigit():
            try:
                fields = (entry / "stat").read_text().rsplit(")", 1)[1].split()
            except OSError:
                continue
            parents.setdefault(int(fields[1]), []).append(int(entry.name))
    found, todo = [], [pid]
    while todo:
        current = todo.pop()
        found.append(current)
        todo.extend(parents.get(current, []))
    return found


def memory_kib(pid):
    """PSS and anonymous memory. PSS shares each page among the processes that
    map it, so other programs of the same libraries running meanwhile lower it
    (and a library page no other process maps counts as private, so USS moves
    with them too); anonymous memory (heaps, stacks, the engine's caches) is what
    the process made itself, which other programs leave alone."""
    try:
        text = Path(f"/proc/{pid}/smaps_rollup").read_text()
    except OSError:
        return 0, 0
    def field(name):
        match = re.search(rf"^{name}:\s+(\d+) kB", text, re.M)
        return int(match.group(1)) if match else 0
    return field("Pss"), field("Anonymous")


def mappings_kib(pid):
    """PSS per mapped file (anonymous mappings by their kind: [heap], [stack],
    [anon]) of one process, from /proc/<pid>/smaps."""
    try:
        text = Path(f"/proc/{pid}/smaps").read_text()
    except OSError:
        return {}
    found, name = {}, None
    for line in text.splitlines():
        head = re.match(r"^[0-9a-f]+-[0-9a-f]+ \S+ \S+ \S+ \d+\s*(.*)$", line)
        if head:
            name = head.group(1) or "[anon]"
            if name.startswith("[stack:") or name.startswith("[anon:"):
                name = "[anon]"
        elif line.startswith("Pss:"):
            found[name] = found.get(name, 0) + int(line.split()[1])
    return found


def cpu_ticks(pid):
    try:
        fields = Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()
    except OSError:
        return None
    return int(fields[11]) + int(fields[12])  # utime + stime


def process_name(pid):
    try:
        return Path(f"/proc/{pid}/comm").read_text().strip()
    except OSError:
        return "?"


def measure(pid, seconds, interval):
    """Memory samples and the CPU time used over the window, summed over pid's
    tree, in all and per process. A process that starts inside the window counts
    from zero; one that ends keeps what it used until its last sample."""
    first, last, names, samples = {}, {}, {}, []
    pss, anon = {}, {}
    end = time.monotonic() + seconds
    started = time.monotonic()
    while True:
        sample = [0, 0]
        for each in descendants(pid):
            ticks = cpu_ticks(each)
            if ticks is None:
                continue
            first.setdefault(each, ticks if not samples else 0)
            last[each] = ticks
            names.setdefault(each, process_name(each))
            shared, made = memory_kib(each)
            pss[each] = pss.get(each, 0) + shared
            anon[each] = anon.get(each, 0) + made
            sample = [sample[0] + shared, sample[1] + made]
        samples.append(sample)
        now = time.monotonic()
        if now >= end:
            break
        time.sleep(min(interval, end - now))
    per_minute = 60 / (time.monotonic() - started) / TICKS
    # Where the memory lies at the end: PSS per mapped file, summed over the
    # processes, so a library page the three share counts once.
    mapped = {}
    for each in last:
        for name, kib in mappings_kib(each).items():
            mapped[name] = mapped.get(name, 0) + kib
    mib = lambda kib: kib / len(samples) / 1024
    totals = [pss for pss, _ in samples]
    return {"pss_mean": mib(sum(totals)), "pss_min": min(totals) / 1024, "pss_max": max(totals) / 1024,
            "anon_mean": mib(sum(made for _, made in samples)),
            "cpu_per_minute": sum(last[p] - first[p] for p in last) * per_minute,
            "mappings": mapped,
            "processes": [{"name": names[p], "pss_mean": mib(pss[p]), "anon_mean": mib(anon[p]),
                           "cpu_per_minute": (last[p] - first[p]) * per_minute} for p in sorted(last)]}


# --- the program in its idle state ---------------------------------------------

def request(method, path, body=None):
    data = None if body is None else json.dumps(body).encode()
    req = urllib.request.Request(SERVICE_ROOT + path, data=data, method=method,
                                 headers={"Content-Type": "application/json"})
    with urllib.request.urlopen(req, timeout=30) as answer:
        return json.loads(answer.read())


def tooltip(desktop, item):
    answer = subprocess.run(
        ["gdbus", "call", "--address", desktop.bus, "--dest", item, "--object-path",
         "/StatusNotifierItem", "--method", "org.freedesktop.DBus.Properties.Get",
         "org.kde.StatusNotifierItem", "ToolTip"], capture_output=True, text=True).stdout
    match = re.search(r"'(Quillmark[^']*)'", answer)
    return match.group(1) if match else ""


def seed_folder(desktop, args):
    """The sample game install, chosen as the game folder."""
    game = desktop.home / "Games" / "World of Warcraft"
    subprocess.run([str(ROOT / "scripts/sample-game"), str(game)], check=True,
                   stdout=subprocess.DEVNULL)
    forever = game / "_forever_"
    data = desktop.home / ".config" / args.identifier
    data.mkdir(parents=True)
    (data / "granted-folders.json").write_text(json.dumps({"folders": [str(game)]}))
    client = {"path": str(forever), "folderName": "_forever_", "buildVersion": "1.63.0.1200",
              "game": "forever"}
    (data / "recorder.json").write_text(json.dumps({"client": client}))
    return forever


def seed_token(desktop, args):
    """A signed-in Tester account, its token in the vault as a sign-in stores it."""
    token = request("POST", "control/accounts", {"name": "Idle", "tester": True})["token"]
    env = desktop.environment()
    env["ASAN_OPTIONS"] = "detect_leaks=0"
    stored = subprocess.run([args.seed_token, token], env=env, capture_output=True, text=True)
    if stored.stdout.strip() != "stored":
        raise SystemExit(f"idle_bench: seeding the token failed: {stored.stdout}{stored.stderr}")


def start_service(desktop, args):
    # The bench build talks to this fixed port: a service already there (make
    # run's, or a test's) would hold other accounts and other answers.
    service = desktop.start([args.service, "--port", str(SERVICE_PORT)], "service")
    service.wait_line(f"the service's start (is port {SERVICE_PORT} taken?)", r"^Listening on ")


def start_program(desktop, args, minimized):
    watcher = desktop.start([str(HERE / "tray_watcher.py")], "watcher")
    watcher.wait_line("the watcher's start", r"^ready$")
    program = desktop.start([args.program] + (["--minimized"] if minimized else []), "program")
    item = watcher.wait_line("the tray icon's registration", r"^org\.kde|^:", 120)
    return program, item


def wait_shown(desktop):
    wait_for("the window's showing", lambda: desktop.windows("Quillmark") == [True], 120)


def set_up(desktop, args, minimized):
    """The state a user leaves the program in once it is set up: the addon
    installed, both saved-data files (the account's and the character's) uploaded."""
    forever = seed_folder(desktop, args)
    seed_token(desktop, args)
    program, item = start_program(desktop, args, minimized)
    wait_for("the addon's install", (forever / "Interface/AddOns/Quillmark/Quillmark.toc").exists, 120)
    slots = lambda: len(request("GET", "control/uploads"))
    wait_for("the uploads", lambda: slots() >= 2 and re.fullmatch(
        r"Quillmark: [1-9]\d* uploaded", tooltip(desktop, item)), 120)
    return program, tooltip(desktop, item)


def in_tray(desktop, args):
    """Set up, started with the computer: the window made but not shown."""
    return set_up(desktop, args, minimized=True)


def at_rest(desktop, args):
    """Set up, the window open on the status screen."""
    program, state = set_up(desktop, args, minimized=False)
    wait_shown(desktop)
    return program, f"status screen, {state}"


def uploading(desktop, args):
    """Set up, the window open on the status screen while an upload runs: the
    service holds every upload for longer than the bench lasts."""
    forever = seed_folder(desktop, args)
    seed_token(desktop, args)
    request("POST", "control/faults", {"method": "POST", "path": "api/uploads", "count": 0,
                                       "holdMs": 3_600_000})
    program, _ = start_program(desktop, args, minimized=False)
    wait_for("the addon's install", (forever / "Interface/AddOns/Quillmark/Quillmark.toc").exists, 120)
    wait_for("an upload", lambda: any(entry["path"] == "/api/uploads"
                                      for entry in request("GET", "control/requests")), 120)
    wait_shown(desktop)
    return program, "status screen, an upload under way"


def close_to_tray(desktop):
    """A click on the title bar's close button, the last, 34 pixels wide and 4 from the edge."""
    window, left, top, width = desktop.window("Quillmark")
    click(desktop, left + width - 4 - 17, top + 20)
    wait_for("the window's hiding", lambda: desktop.windows("Quillmark") == [False], 60)


def closed(desktop, args):
    """As while uploading, then closed to the tray: what still moves on the page
    the window no longer shows."""
    program, _ = uploading(desktop, args)
    close_to_tray(desktop)
    wait_fresh()
    return program, "closed to the tray while an upload runs"


# A page hidden after a show gets a fresh web process once it has been hidden
# this long (WebView::kFreshAfterHidden); the cases that close the window
# measure after it, so the reload falls outside the minute measured.
FRESH_AFTER_HIDDEN_S = 30


def wait_fresh():
    time.sleep(FRESH_AFTER_HIDDEN_S + 5)


def after_show(desktop, args):
    """Set up, the window shown at the start (a start from the menu) and, once
    the uploads are done and it has settled, closed to the tray: what a page
    that was shown still holds and runs in the tray."""
    program, state = at_rest(desktop, args)
    time.sleep(args.settle)
    close_to_tray(desktop)
    wait_fresh()
    return program, f"shown, then closed to the tray; {state}"


def find_game(desktop, args):
    """A first start: no game folder, so the set-up flow opens on "Find your game"."""
    program, _ = start_program(desktop, args, minimized=False)
    wait_shown(desktop)
    return program, "set-up flow, Find your game"


def approval(desktop, args):
    """The set-up flow's approval step once the admin has let the new account in:
    the window waits on the person approving this computer in the browser."""
    seed_folder(desktop, args)
    program, _ = start_program(desktop, args, minimized=False)
    wait_shown(desktop)
    # The sign-in step's one full-size button, "Sign in with Discord", is the
    # only red on it; a click there starts the device sign-in.
    wait_for("the sign-in button", lambda: click_red(desktop), 60)
    code = wait_for("a sign-in code", lambda: request("GET", "control/device"), 60)[0]
    request("POST", "control/device/approve", {"userCode": code["userCode"], "name": "Idle"})
    account = request("GET", "control/device")[0]["account"]
    polls = lambda: sum(entry["path"] == "/api/device/poll" for entry in request("GET", "control/requests"))
    before = polls()
    # The approval makes a new account that waits for the admin: the next poll
    # answers so, and the program waits for the admin.
    wait_for("the wait for the admin", lambda: polls() > before, 60)
    # The admin lets it in: from now on the code waits for the person again, as
    # the service answers then, and the account's event wakes the program.
    request("POST", "control/faults", {"method": "POST", "path": "api/device/poll", "count": 0,
                                       "status": 200, "body": {"status": "waiting"}})
    request("POST", "control/accounts/standing", {"account": account, "standing": "pending"})
    before = polls()
    wait_for("the poll that lets it in", lambda: polls() > before, 60)
    return program, "set-up flow, Approve this computer"


# --- the window on the screen --------------------------------------------------

def picture(desktop, window, *output):
    return subprocess.run(["import", "-display", desktop.display, "-window", window, *output],
                          capture_output=True, check=True).stdout


def click_red(desktop):
    """Clicks the middle of the red in the program's window, if there is any;
    gives whether it did."""
    window, left, top, _ = desktop.window("Quillmark")
    ppm = picture(desktop, window, "-depth", "8", "ppm:-")
    head = re.match(rb"P6\s+(\d+)\s+\d+\s+\d+\s", ppm)
    width, pixels = int(head.group(1)), ppm[head.end():]
    red = [i // 3 for i in range(0, len(pixels), 3)
           if pixels[i] > 120 and pixels[i + 1] < 40 and pixels[i + 2] < 40]
    if len(red) < 100:
        return False
    xs, ys = sorted(i % width for i in red), sorted(i // width for i in red)
    click(desktop, left + xs[len(xs) // 2], top + ys[len(ys) // 2])
    return True


def click(desktop, x, y):
    """A click of the first button at (x, y) on the screen, through XTest."""
    xlib = ctypes.CDLL("libX11.so.6")
    xtest = ctypes.CDLL("libXtst.so.6")
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    xlib.XFlush.argtypes = xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
    xtest.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                                           ctypes.c_ulong]
    xtest.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
    display = xlib.XOpenDisplay(desktop.display.encode())
    if not display:
        raise SystemExit(f"idle_bench: cannot open the display {desktop.display}")
    xtest.XTestFakeMotionEvent(display, -1, x, y, 0)
    xtest.XTestFakeButtonEvent(display, 1, True, 0)
    xtest.XTestFakeButtonEvent(display, 1, False, 0)
    # The pointer leaves the window, so nothing stays hovered.
    xtest.XTestFakeMotionEvent(display, -1, 0, 0, 0)
    xlib.XFlush(display)
    xlib.XCloseDisplay(display)


def save_picture(desktop, name, args):
    """What the window showed, for the reader of the figures."""
    folder = Path(args.pictures)
    folder.mkdir(parents=True, exist_ok=True)
    picture(desktop, desktop.window("Quillmark")[0], str(folder / f"{name}.png"))


# --- the cases -----------------------------------------------------------------

# name: (how the program gets there, whether its window shows, the trivial page it is compared with)
CASES = {
    "hidden": (in_tray, False, "hidden"),
    "find-game": (find_game, True, "shown"),
    "approval": (approval, True, "shown"),
    "uploading": (uploading, True, "shown"),
    "at-rest": (at_rest, True, "shown"),
    "closed": (closed, False, "hidden"),
    "after-show": (after_show, False, "shown once"),
}
# The cases whose memory is compared too.
IN_TRAY = ("hidden", "after-show")
# How the trivial page runs for each comparison.
TRIVIAL = {"hidden": [], "shown": ["--show"], "shown once": ["--shown-once"]}


def run_case(name, args):
    prepare, shown, _ = CASES[name]
    desktop = Desktop(name)
    try:
        start_service(desktop, args)
        program, state = prepare(desktop, args)
        if desktop.windows("Quillmark") != [shown]:
            raise SystemExit(f"idle_bench: the program's window should be {['hidden', 'shown'][shown]}, "
                             f"not {desktop.windows('Quillmark')}")
        time.sleep(args.settle)
        figures = measure(program.process.pid, args.seconds, args.interval)
        figures["state"] = state
        if program.process.poll() is not None:
            raise SystemExit(f"idle_bench: the program ended:\n{program.err.read_text()}")
        if desktop.windows("Quillmark") != [shown]:
            raise SystemExit(f"idle_bench: the program's window changed while measured")
        if shown:
            save_picture(desktop, name, args)
        return figures
    finally:
        desktop.close()


def run_trivial(args, how):
    desktop = Desktop("trivial")
    try:
        page = desktop.start([args.trivial] + TRIVIAL[how], "trivial")
        page.wait_line("the trivial page's load", r"^loaded$", 120)
        time.sleep(args.settle)
        return measure(page.process.pid, args.seconds, args.interval)
    finally:
        desktop.close()


def percent(figures):
    """CPU time as a share of one core."""
    return figures["cpu_per_minute"] / 60 * 100


def print_memory(program, trivial):
    print(f"{'':20}{'PSS mean':>10}{'PSS range':>18}{'anon mean':>11}{'CPU s/min':>11}")
    for name, row in (("program", program), ("trivial page", trivial)):
        span = f"{row['pss_min']:.1f}-{row['pss_max']:.1f} MiB"
        print(f"{name:20}{row['pss_mean']:6.1f} MiB{span:>18}{row['anon_mean']:7.1f} MiB"
              f"{row['cpu_per_minute']:11.3f}")
        for each in row["processes"]:
            print(f"  {each['name']:18}{each['pss_mean']:6.1f} MiB{'':18}{each['anon_mean']:7.1f} MiB"
                  f"{each['cpu_per_minute']:11.3f}")
    ratio = lambda key: program[key] / trivial[key] if trivial[key] > 0 else float("inf")
    print(f"{'ratio':20}{ratio('pss_mean'):9.2f}x{'':18}{ratio('anon_mean'):10.2f}x"
          f"{ratio('cpu_per_minute'):10.2f}x")


def print_mappings(program, trivial, count):
    """The mappings whose PSS differs most between the program and the trivial page."""
    names = set(program["mappings"]) | set(trivial["mappings"])
    rows = sorted(((program["mappings"].get(n, 0), trivial["mappings"].get(n, 0), n) for n in names),
                  key=lambda row: -abs(row[0] - row[1]))
    print(f"  the {count} mappings that differ most (PSS at the end, MiB: program, trivial page, difference)")
    for mine, theirs, name in rows[:count]:
        print(f"  {mine / 1024:8.1f}{theirs / 1024:8.1f}{(mine - theirs) / 1024:+8.1f}  {name}")


def print_cpu(rounds):
    """Each case's CPU per round and the median over the rounds, against the
    trivial page in the same round, hidden or shown as the program's window is."""
    print("\nCPU as a share of one core (the process and its web engine's), and to the trivial page")
    print(f"{'':18}" + "".join(f"{'round ' + str(i + 1):>18}" for i in range(len(rounds)))
          + f"{'median':>18}")
    def middle(values):
        ordered = sorted(values)
        return (ordered[(len(ordered) - 1) // 2] + ordered[len(ordered) // 2]) / 2
    for name in rounds[0]:
        reference = None if name.startswith("trivial") else "trivial " + CASES[name][2]
        shares = [percent(each[name]) for each in rounds]
        ratios = [each[name]["cpu_per_minute"] / each[reference]["cpu_per_minute"]
                  if reference and each[reference]["cpu_per_minute"] > 0 else None for each in rounds]
        cell = lambda share, ratio: f"{share:9.2f} %" + (f"{ratio:6.1f}x" if ratio is not None else " " * 7)
        known = [ratio for ratio in ratios if ratio is not None]
        print(f"{name:18}" + "".join(cell(*pair) for pair in zip(shares, ratios))
              + cell(middle(shares), middle(known) if known else None))
        if reference:
            print(f"{'':20}{rounds[-1][name]['state']}; the last round's processes: " + ", ".join(
                f"{p['name']} {percent(p):.2f} %" for p in rounds[-1][name]["processes"]))


def add_program_arguments(parser):
    """The program, the service and the token tool the cases start."""
    parser.add_argument("--program", default=str(ROOT / "build/bench/bin/quillmark"))
    parser.add_argument("--service", default=str(ROOT / "build/bin/quillmark-devservice"))
    parser.add_argument("--seed-token", default=str(ROOT / "build/bin/seed_token"))
    parser.add_argument("--identifier", default="io.quillmark.recorder",
                        help="the build's QUILLMARK_IDENTIFIER, which names its folders")


def require_built(bench, tools):
    for tool in tools:
        if not os.access(tool, os.X_OK):
            raise SystemExit(f"{bench}: {tool} is not built")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--seconds", type=float, default=60, help="the idle window (60 s)")
    parser.add_argument("--settle", type=float, default=10,
                        help="seconds to wait once settled, before measuring (10)")
    parser.add_argument("--interval", type=float, default=1, help="seconds between memory samples (1)")
    parser.add_argument("--cases", default=",".join(CASES),
                        help=f"which cases, separated by commas (all: {','.join(CASES)})")
    parser.add_argument("--rounds", type=int, default=1,
                        help="how often to run the cases, each round with its own trivial pages (1)")
    parser.add_argument("--mappings", type=int, default=0,
                        help="also print the N mapped files whose memory differs most (0)")
    parser.add_argument("--trivial", default=str(ROOT / "build/bench/bin/trivial_page"))
    parser.add_argument("--pictures", default=str(ROOT / "build/artifacts/idle"),
                        help="where the shown window's pictures go")
    add_program_arguments(parser)
    args = parser.parse_args()
    require_built("idle_bench", (args.program, args.trivial, args.service, args.seed_token))
    cases = args.cases.split(",")
    unknown = [name for name in cases if name not in CASES]
    if unknown:
        raise SystemExit(f"idle_bench: no such case: {', '.join(unknown)}")

    rounds = []
    for _ in range(args.rounds):
        figures = {}
        wanted = {CASES[name][2] for name in cases}
        if any(name in IN_TRAY for name in cases):
            wanted.add("hidden")  # every memory figure is put against the page never shown too
        for how in TRIVIAL:
            if how in wanted:
                figures["trivial " + how] = run_trivial(args, how)
        for name in cases:
            figures[name] = run_case(name, args)
        rounds.append(figures)

    print(f"{args.seconds:g} s measured after {args.settle:g} s settled, {args.rounds} round(s); "
          f"load average at the end {os.getloadavg()[0]:.1f}")
    for name in (name for name in IN_TRAY if name in cases):
        for number, each in enumerate(rounds, 1):
            yardstick = CASES[name][2]
            print(f"\n{name} in the tray, round {number}: {each[name]['state']}; "
                  f"against the trivial page {yardstick}")
            print_memory(each[name], each["trivial " + yardstick])
            if yardstick != "hidden":
                print(f"{'to it never shown':20}"
                      f"{each[name]['pss_mean'] / each['trivial hidden']['pss_mean']:9.2f}x{'':18}"
                      f"{each[name]['anon_mean'] / each['trivial hidden']['anon_mean']:10.2f}x")
            if args.mappings:
                print_mappings(each[name], each["trivial " + yardstick], args.mappings)
    print_cpu(rounds)


if __name__ == "__main__":
    main()
