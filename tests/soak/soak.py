#!/usr/bin/env python3
"""A long sitting at one table of the reference server.

Runs the real programs of a build (`tarnel-server`, `tarnel-lobby`, `tarnel`)
for N whole games and reports what a short test cannot see: messages the
server refused, crashes, sanitizer reports, and each client's resident memory
after game 10 and after the last game.

One `tarnel` in hall mode sits with three bots (`--bots`, no think time) by
default; `--clients 4` seats four clients (four lobby stand-ins, four
accounts) instead. The client takes one received message every other tick
(100 ms), so a game lasts as long as the client needs to read it, not as
long as the players think: about 12 s with one client. Four clients each
wait for their own turn to be read and answered, and a game takes about
twice as long; one client plays twice the games in the same time, and the
bots build their plays through the same rules code as the client, so the
leak and crash hunt gets more out of a sitting with one client.

A driver plays for each client through its automation endpoint as a person
would: 提示 then 出牌 (or 过) on most turns, the ace call answered, 继续
pressed as soon as it works. A share of the turns and calls (`--idle-share`)
is left to the client's own clocks, which play or pass for it as in hall
mode.

A game counts when the server logs "game N over"; at the end every client's
game counter must agree. Refusals are the server's: each "refused from
seat" line of the table, and each connection-level "ignored" line. Each
program writes its sanitizer reports to a file of its own (log_path); any
such file with text is a report. Exit status: 0 when the run is clean (all
games, nothing refused, no crash, no sanitizer report), 1 otherwise, 2 on bad
use.

    tests/soak/soak.py --bin build-asan/bin [--games 200] [--clients 1|4]
"""

import argparse
import atexit
import glob
import json
import os
import random
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

PASSWORD = "soak-pw1"


def log(msg):
    print(f"[{time.strftime('%H:%M:%S')}] {msg}", flush=True)


class Automation:
    """One JSON request per line on the client's automation socket."""

    def __init__(self, path, timeout=60.0):
        self.path, self.timeout, self.sock, self.buf = path, timeout, None, b""

    def connect(self, deadline):
        while time.monotonic() < deadline:
            try:
                s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
                s.settimeout(self.timeout)
                s.connect(self.path)
                self.sock = s
                return True
            except OSError:
                s.close()
                time.sleep(0.1)
        return False

    def request(self, req):
        if not self.sock:
            return {}
        try:
            self.sock.sendall(json.dumps(req).encode() + b"\n")
            while b"\n" not in self.buf:
                chunk = self.sock.recv(1 << 16)
                if not chunk:
                    raise OSError("closed")
                self.buf += chunk
            line, self.buf = self.buf.split(b"\n", 1)
            return json.loads(line)
        except (OSError, ValueError):
            self.close()
            return {}

    def ok(self, req):
        return bool(self.request(req).get("ok"))

    def close(self):
        if self.sock:
            self.sock.close()
        self.sock = None


class Proc:
    """A child in a process group of its own, its output going to a file read
    back line by line. Whatever is still running when the script ends (an
    early exit on an error included) is killed with its group."""

    running = []

    def __init__(self, argv, logpath, env=None, stdin=subprocess.DEVNULL):
        self.logpath = logpath
        self.logfile = open(logpath, "wb")
        self.p = subprocess.Popen(argv, stdout=self.logfile, stderr=subprocess.STDOUT, env=env,
                                  stdin=stdin, start_new_session=True)
        self.offset, self.pending = 0, b""
        Proc.running.append(self)

    @staticmethod
    def kill_all():
        for proc in Proc.running:
            if proc.p.poll() is None:
                try:
                    os.killpg(proc.p.pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass

    def new_lines(self):
        with open(self.logpath, "rb") as f:
            f.seek(self.offset)
            data = f.read()
        self.offset += len(data)
        data = self.pending + data
        *lines, self.pending = data.split(b"\n")
        return [l.decode("utf-8", "replace") for l in lines]

    def stop(self, sig=signal.SIGTERM, wait=20):
        # The signal goes to the program alone (the lobby passes it on to its
        # table once); the whole group is killed only when it does not end.
        if self.p.poll() is None:
            try:
                os.kill(self.p.pid, sig)
            except ProcessLookupError:
                pass
            try:
                self.p.wait(wait)
            except subprocess.TimeoutExpired:
                os.killpg(self.p.pid, signal.SIGKILL)
                self.p.wait()
        return self.p.returncode


def status_text(code):
    if code is None:
        return "running"
    if code < 0:
        return f"signal {signal.Signals(-code).name}"
    if code >= 128:
        try:
            return f"exit {code} (signal {signal.Signals(code - 128).name})"
        except ValueError:
            pass
    return f"exit {code}"


def memory(pid):
    """VmRSS and VmHWM of a process in kB, and the resident memory split into
    anonymous (heap, stacks) and file-backed pages (code and data of the
    program and its libraries, first touched when a path first runs)."""
    out = {}
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                k, _, v = line.partition(":")
                if k in ("VmRSS", "VmHWM", "RssAnon", "RssFile"):
                    out[k] = int(v.split()[0])
    except OSError:
        pass
    return out


def child_of(pid):
    try:
        with open(f"/proc/{pid}/task/{pid}/children") as f:
            kids = f.read().split()
        return int(kids[0]) if kids else None
    except OSError:
        return None


class Seat:
    """One client: its lobby stand-in, the table program it started, the
    automation connection and what the driver did for it."""

    def __init__(self, index, name):
        self.index, self.name = index, name
        self.lobby = None
        self.pid = None
        self.auto = None
        self.acted = {"play": 0, "pass": 0, "idle": 0, "show": 0, "decline": 0, "call-idle": 0, "continue": 0, "restore": 0}
        self.turn_key = None
        self.call_key = None
        self.rss = {}
        # VmRSS and RssAnon after every game: a step once (a picture or a
        # sound first used) and a slope every game (something kept per game)
        # look alike in two samples.
        self.series = []


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--bin", required=True, help="folder of tarnel, tarnel-server, tarnel-lobby")
    ap.add_argument("--games", type=int, default=200)
    ap.add_argument("--clients", type=int, choices=(1, 4), default=1)
    ap.add_argument("--turn-seconds", type=int, default=2, help="the server's turn clock (2 is its least)")
    ap.add_argument("--think-ms", type=int, default=0, help="the bots' think delay (with --clients 1)")
    ap.add_argument("--idle-share", type=float, default=0.02,
                    help="share of turns and calls left to the client's own clocks")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--game-timeout", type=float, default=120, help="seconds one game may take")
    ap.add_argument("--keep", help="folder for the logs (kept); default a temporary one, removed when clean")
    ap.add_argument("--json", help="write the report here as JSON too")
    args = ap.parse_args()
    if args.games < 1:
        ap.error("--games must be at least 1")
    bindir = os.path.abspath(args.bin)
    for prog in ("tarnel", "tarnel-server", "tarnel-lobby"):
        if not os.access(os.path.join(bindir, prog), os.X_OK):
            ap.error(f"{prog} not found in {bindir}")

    if args.keep:
        work = os.path.abspath(args.keep)
        if os.path.exists(work):
            shutil.rmtree(work)
        os.makedirs(work)
    else:
        work = tempfile.mkdtemp(prefix="tarnel-soak-")
    os.chmod(work, 0o700)
    sandir = os.path.join(work, "sanitizer")
    os.makedirs(sandir)
    rng = random.Random(args.seed)

    def san_env(role):
        env = dict(os.environ)
        # One report file per process (the sanitizers add the pid); the
        # leak check runs when each process ends.
        env["ASAN_OPTIONS"] = f"log_path={sandir}/{role}:detect_leaks=1"
        env["UBSAN_OPTIONS"] = f"log_path={sandir}/{role}:print_stacktrace=1"
        env["LSAN_OPTIONS"] = f"log_path={sandir}/{role}"
        return env

    seats = [Seat(i, f"soak{i + 1}") for i in range(args.clients)]
    accounts = os.path.join(work, "accounts")
    for s in seats:
        r = subprocess.run([os.path.join(bindir, "tarnel-server"), "--add-account", accounts, s.name],
                           input=PASSWORD + "\n", text=True, capture_output=True, env=san_env("add-account"))
        if r.returncode != 0:
            sys.exit(f"cannot add account {s.name}: {r.stdout}{r.stderr}")

    # The lobby's launch field holds the port in 16 signed bits: a port
    # below 32768, tried until one is free.
    server = None
    port = 0
    ports = random.Random(os.getpid() ^ time.time_ns())
    for attempt in range(20):
        port = 20000 + ports.randrange(12000)
        argv = [os.path.join(bindir, "tarnel-server"), "--listen", f"127.0.0.1:{port}", "--accounts", accounts,
                "--turn-seconds", str(args.turn_seconds), "--think-ms", str(args.think_ms),
                "--seed", str(args.seed + attempt)]
        if args.clients < 4:
            argv.append("--bots")
        server = Proc(argv, os.path.join(work, "server.log"), env=san_env("server"))
        deadline = time.monotonic() + 20
        first = []
        while time.monotonic() < deadline and not first and server.p.poll() is None:
            time.sleep(0.1)
            first = server.new_lines()
        if first and first[0].startswith("listening on"):
            break
        server.stop()
        server = None
    if not server:
        sys.exit("the server did not start")
    server_lines = []

    for s in seats:
        rt = os.path.join(work, f"client{s.index + 1}")
        program = os.path.join(rt, "program")
        os.makedirs(program)
        os.chmod(rt, 0o700)
        # Each table keeps its records file beside its program: a copy per
        # client. Sounds come from common/ beside the program folder.
        shutil.copy2(os.path.join(bindir, "tarnel"), program)
        for extra in ("chat.txt", "rule.ini", "tarnel.ini"):
            if os.path.exists(os.path.join(bindir, extra)):
                shutil.copy2(os.path.join(bindir, extra), program)
        common = os.path.join(bindir, "..", "common")
        if os.path.isdir(common):
            os.symlink(os.path.abspath(common), os.path.join(rt, "common"))
        env = san_env(f"client{s.index + 1}")
        # A runtime folder per client: each has its own lobby link and
        # single-instance lock, as on four desktops.
        env.update({"XDG_RUNTIME_DIR": rt, "SDL_VIDEODRIVER": "dummy", "SDL_AUDIODRIVER": "dummy",
                    "TARNEL_SCREEN": "1024x768", "TARNEL_AUTOMATION": os.path.join(rt, "automation.sock")})
        argv = [os.path.join(bindir, "tarnel-lobby"), "--caption", f"SoakHall{s.index + 1}", "--server",
                f"127.0.0.1:{port}", "--user", s.name, "--password", PASSWORD, "--hall", "--",
                os.path.join(program, "tarnel")]
        s.lobby = Proc(argv, os.path.join(work, f"lobby{s.index + 1}.log"), env=env, stdin=subprocess.PIPE)
        s.auto = Automation(os.path.join(rt, "automation.sock"))
        if not s.auto.connect(time.monotonic() + 60):
            sys.exit(f"client {s.index + 1}: no automation endpoint")
        deadline = time.monotonic() + 30
        while s.pid is None and time.monotonic() < deadline:
            s.pid = child_of(s.lobby.p.pid)
            time.sleep(0.05)

    log(f"server on port {port}, {args.clients} client(s), {args.games} games, work folder {work}")
    over_re = re.compile(r"game (\d+) over, multiple")
    games = 0
    game_times = []
    started = time.monotonic()
    last_game_at = started
    stop_reason = None

    def click(s, widget):
        r = s.auto.request({"cmd": "click", "widget": widget})
        # Two time-outs in a row minimise the table (the boss key): the
        # player brings it back, as from the taskbar.
        if "minimized" in str(r.get("error", "")):
            if s.auto.ok({"cmd": "window", "action": "restore"}):
                s.acted["restore"] += 1
        return bool(r.get("ok"))

    def drive(s):
        st = s.auto.request({"cmd": "state"})
        if not st.get("ok"):
            return
        if games >= args.games:
            return
        # Between games: 继续 (or the first start) as soon as it can be pressed.
        if st.get("g_bSeated") and not st.get("g_bInGame") and st.get("g_AnNiuState", [1, 1, 1])[2] == 0:
            if click(s, "AnNiu(2)"):
                s.acted["continue"] += 1
            return
        # The ace call, once per offer.
        if st.get("g_bCallClock"):
            key = (st.get("g_nGameNo"), "call")
            if s.call_key != key:
                s.call_key = key
                roll = rng.random()
                if roll < args.idle_share:
                    s.acted["call-idle"] += 1
                elif roll < 0.5:
                    if click(s, "jiaoPai(0)"):
                        s.acted["show"] += 1
                else:
                    if click(s, "jiaoPai(1)"):
                        s.acted["decline"] += 1
            return
        if not (st.get("g_bMyTurn") and st.get("g_bCanPlay")):
            return
        # One decision per turn: the turn is known by the game and the cards
        # left in every hand.
        key = (st.get("g_nGameNo"), tuple(p.get("cardNum") for p in st.get("custom", [])),
               st.get("g_TableType"), st.get("g_TableCount"))
        if s.turn_key == key:
            return
        s.turn_key = key
        roll = rng.random()
        if roll < args.idle_share:
            s.acted["idle"] += 1
            return
        leading = st.get("g_TableType") == 0
        if not leading and roll < 0.25:
            if click(s, "Operation(2)"):
                s.acted["pass"] += 1
            return
        # 提示 raises the hint's cards (or passes when nothing beats the
        # table), then 出牌 plays them.
        click(s, "Operation(1)")
        if click(s, "Operation(0)"):
            s.acted["play"] += 1
        else:
            s.acted["pass"] += 1

    def sample(label):
        for s in seats:
            s.rss[label] = memory(s.pid) if s.pid else {}

    # The server's lines with the time they were seen: where a game spends
    # its time.
    timeline = open(os.path.join(work, "timeline.log"), "w")
    while True:
        for line in server.new_lines():
            server_lines.append(line)
            timeline.write(f"{time.monotonic() - started:9.2f} {line}\n")
            m = over_re.search(line)
            if m:
                games += 1
                now = time.monotonic()
                game_times.append(now - last_game_at)
                last_game_at = now
                for st in seats:
                    m = memory(st.pid) if st.pid else {}
                    if games == 10 or games == args.games:
                        st.rss[games] = m
                    if m:
                        st.series.append([games, m.get("VmRSS"), m.get("RssAnon")])
                if games % 10 == 0 or games == args.games:
                    log(f"game {games}/{args.games} over ({now - started:.0f} s)")
        if games >= args.games:
            break
        if server.p.poll() is not None:
            stop_reason = f"the server ended ({status_text(server.p.returncode)})"
            break
        dead = [s for s in seats if s.lobby.p.poll() is not None]
        if dead:
            stop_reason = "client(s) ended: " + ", ".join(
                f"{s.name} {status_text(s.lobby.p.returncode)}" for s in dead)
            break
        if time.monotonic() - last_game_at > args.game_timeout:
            stop_reason = f"no game ended for {args.game_timeout:.0f} s"
            break
        for s in seats:
            drive(s)
        time.sleep(0.05)
    elapsed = time.monotonic() - started
    timeline.close()

    # Every client counted the same games (their settlements came through).
    client_games = {}
    for s in seats:
        st = {}
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline:
            st = s.auto.request({"cmd": "state"})
            if not st.get("ok") or st.get("g_nGameCount", 0) >= games:
                break
            time.sleep(0.2)
        client_games[s.name] = st.get("g_nGameCount")
    if games not in seats[0].rss:
        sample(games)

    # A clean end: the table leaves between games, then is asked to close as
    # the desktop would (SIGTERM reaches SDL as a quit request), so each
    # process ends through main() and its leak check runs.
    for s in seats:
        s.auto.close()
    codes = {}
    for s in seats:
        codes[s.name] = s.lobby.stop(signal.SIGTERM, wait=60)
    server_code = server.stop(signal.SIGTERM, wait=30)
    server_lines.extend(server.new_lines())

    table_refusals = [l for l in server_lines if "refused from seat" in l]
    # A table refusal is logged twice (by the table, then as the connection's
    # "ignored message refused by the table"); anything else the connection
    # ignored is logged on its first time and every hundredth.
    other_ignored = [l for l in server_lines
                     if re.search(r"^connection \d+: ignored ", l) and "refused by the table" not in l]
    refused = len(table_refusals) + len(other_ignored)
    server_acted = sum(1 for l in server_lines if "the server plays" in l or "the server acts" in l)

    reports = []
    for path in sorted(glob.glob(os.path.join(sandir, "*"))):
        with open(path, errors="replace") as f:
            text = f.read()
        if text.strip():
            reports.append((os.path.basename(path), text))

    crashes = []
    for name, code in codes.items():
        # The lobby ends with its table's status: 0 after a clean close.
        if code != 0:
            crashes.append(f"{name}: {status_text(code)}")
    if server_code != 0:
        crashes.append(f"server: {status_text(server_code)}")

    one_game = sorted(game_times)[len(game_times) // 2] if game_times else None
    report = {
        "games": games,
        "games_wanted": args.games,
        "clients": args.clients,
        "client_game_counts": client_games,
        "seconds": round(elapsed, 1),
        "median_game_seconds": round(one_game, 2) if one_game else None,
        "refused": refused,
        "refusal_lines": (table_refusals + other_ignored)[:20],
        "server_acted_for_connected": server_acted,
        "crashes": crashes,
        "sanitizer_reports": [n for n, _ in reports],
        "rss_kb": {s.name: {str(k): v for k, v in s.rss.items()} for s in seats},
        "driver": {s.name: s.acted for s in seats},
        "rss_by_game": {s.name: s.series for s in seats},
        "stopped_early": stop_reason,
        "work": work,
    }

    print()
    print(f"games played      {games} of {args.games} in {elapsed:.0f} s"
          + (f" (median {one_game:.1f} s a game)" if one_game else ""))
    print(f"clients' counts   {client_games}")
    print(f"messages refused  {refused}")
    print(f"crashes           {len(crashes)}" + (f": {'; '.join(crashes)}" if crashes else ""))
    print(f"sanitizer reports {len(reports)}" + (f": {', '.join(n for n, _ in reports)}" if reports else ""))
    for s in seats:
        a, b = s.rss.get(10, {}), s.rss.get(games, {})
        growth = (b.get("VmRSS", 0) - a.get("VmRSS", 0)) if a and b and games > 10 else None
        first = f"game 10: {a.get('VmRSS')} (peak {a.get('VmHWM')}), " if games > 10 else ""
        print(f"{s.name} RSS kB      {first}game {games}: {b.get('VmRSS')} (peak {b.get('VmHWM')})"
              + (f", growth {growth}" if growth is not None else ""))
        for label, m in ((10, a), (games, b)):
            if m and (label != 10 or games > 10):
                print(f"  game {label}: anonymous {m.get('RssAnon')}, file-backed {m.get('RssFile')}")
        report["rss_kb"][s.name]["growth"] = growth
        half = [r for r in s.series if r[0] >= games // 2]
        if games >= 40 and len(half) >= 2 and half[0][1] and half[-1][1]:
            slope = (half[-1][1] - half[0][1]) / (half[-1][0] - half[0][0])
            print(f"  game {half[0][0]} to {half[-1][0]}: {half[-1][1] - half[0][1]:+d} kB ({slope:+.1f} kB a game)")
    print(f"driver            {json.dumps(report['driver'])}")
    if stop_reason:
        print(f"stopped early     {stop_reason}")
    for line in (table_refusals + other_ignored)[:20]:
        print(f"  {line}")
    for name, text in reports[:5]:
        print(f"--- {name}\n{text[:3000]}")

    clean = (games >= args.games and not stop_reason and refused == 0 and not crashes and not reports
             and all(v == games for v in client_games.values()))
    report["clean"] = clean
    if args.json:
        with open(args.json, "w") as f:
            json.dump(report, f, indent=2)
    if clean and not args.keep:
        shutil.rmtree(work, ignore_errors=True)
    else:
        print(f"logs in {work}")
    return 0 if clean else 1


if __name__ == "__main__":
    atexit.register(Proc.kill_all)
    sys.exit(main())
