#!/usr/bin/python3
"""What the program costs while it idles in the tray, against a trivial page in
the same web engine.

The program runs on a private desktop (Xvfb, a bare session bus, a temporary
home) in the state a user leaves it in: signed in, a game folder chosen, the
addon installed, the saved data uploaded, the window hidden, its icon in the
tray. Once it has settled, its memory (PSS and anonymous memory, summed over it
and its web engine's processes) is sampled and the CPU time all of them use (user
and system) is counted over a minute. Then the same for the trivial page program
on a desktop of its own. Both, and their ratio, are printed.
"""
import argparse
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
    mib = lambda kib: kib / len(samples) / 1024
    totals = [pss for pss, _ in samples]
    return {"pss_mean": mib(sum(totals)), "pss_min": min(totals) / 1024, "pss_max": max(totals) / 1024,
            "anon_mean": mib(sum(made for _, made in samples)),
            "cpu_per_minute": sum(last[p] - first[p] for p in last) * per_minute,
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


def seed(desktop, args):
    """What a finished set-up leaves: a chosen install, a signed-in Tester account."""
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
    token = request("POST", "control/accounts", {"name": "Idle", "tester": True})["token"]
    env = desktop.environment()
    env["ASAN_OPTIONS"] = "detect_leaks=0"
    stored = subprocess.run([args.seed_token, token], env=env, capture_output=True, text=True)
    if stored.stdout.strip() != "stored":
        raise SystemExit(f"idle_bench: seeding the token failed: {stored.stdout}{stored.stderr}")
    return forever


def start_program(desktop, args):
    """The service, the set-up and the program started hidden on the desktop;
    gives the program, its tray item's bus name and the Forever folder."""
    # The bench build talks to this fixed port: a service already there (make
    # run's, or a test's) would hold other accounts and other answers.
    service = desktop.start([args.service, "--port", str(SERVICE_PORT)], "service")
    service.wait_line(f"the service's start (is port {SERVICE_PORT} taken?)", r"^Listening on ")
    forever = seed(desktop, args)
    watcher = desktop.start([str(HERE / "tray_watcher.py")], "watcher")
    watcher.wait_line("the watcher's start", r"^ready$")
    program = desktop.start([args.program, "--minimized"], "program")
    item = watcher.wait_line("the tray icon's registration", r"^org\.kde|^:", 120)
    return program, item, forever


def run_program(args):
    desktop = Desktop("program")
    try:
        program, item, forever = start_program(desktop, args)
        addon = forever / "Interface/AddOns/Quillmark/Quillmark.toc"
        wait_for("the addon's install", addon.exists, 120)
        # Both saved-data files (the account's and the character's) uploaded.
        slots = lambda: len(request("GET", "control/uploads"))
        wait_for("the uploads", lambda: slots() >= 2 and re.fullmatch(
            r"Quillmark: [1-9]\d* uploaded", tooltip(desktop, item)), 120)
        window = desktop.windows("Quillmark")
        if window != [False]:
            raise SystemExit(f"idle_bench: the program's window should exist hidden, not {window}")
        settled = tooltip(desktop, item)
        time.sleep(args.settle)
        figures = measure(program.process.pid, args.seconds, args.interval)
        figures["state"] = settled
        if program.process.poll() is not None:
            raise SystemExit(f"idle_bench: the program ended:\n{program.err.read_text()}")
        if any(desktop.windows("Quillmark")):
            raise SystemExit("idle_bench: the program's window showed while idling")
        return figures
    finally:
        desktop.close()


def run_trivial(args):
    desktop = Desktop("trivial")
    try:
        page = desktop.start([args.trivial], "trivial")
        page.wait_line("the trivial page's load", r"^loaded$", 120)
        time.sleep(args.settle)
        return measure(page.process.pid, args.seconds, args.interval)
    finally:
        desktop.close()


def add_program_arguments(parser):
    """The program, the service and the token tool start_program uses."""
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
    parser.add_argument("--trivial", default=str(ROOT / "build/bench/bin/trivial_page"))
    add_program_arguments(parser)
    args = parser.parse_args()
    require_built("idle_bench", (args.program, args.trivial, args.service, args.seed_token))

    program = run_program(args)
    trivial = run_trivial(args)
    print(f"idle for {args.seconds:g} s after {args.settle:g} s settled; program: {program['state']}")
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


if __name__ == "__main__":
    main()
