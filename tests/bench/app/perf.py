"""The table client's whole-process figures, each beside its anchor, in one run.

Run by run.sh (which builds what it needs); see the README's "Performance".

  start-up   exec to the first present of the table window, and peak RSS
             (VmHWM), against anchor_window (SDL2 + SDL2_ttf, a 1024x768
             window and one line of Chinese), under Xvfb and under SDL's
             dummy driver; the median of --runs runs, started alternately.
  idle       CPU of a client seated alone at a table (no game can start)
             over --idle-seconds under Xvfb with openbox, once the table has
             drawn what seating brings and gone quiet, from utime+stime in
             /proc/PID/stat (and the threads' schedstat for the fraction of a
             tick), beside the anchor waiting on events over the same
             seconds; then the system calls a second, from strace -c, and
             the wake-ups of the lobby stand-in waiting for its table.
  frame      what each repaint of the table window took in the running
             client during a game with three bots (its TARNEL_FRAME_LOG),
             and frame_bench (one play message, then the whole table
             repainted at 1024x768).
  repaint    frames of the running client under Xvfb + openbox on a large
             screen: a hover over a play button and back at UI scale 2,
             the frames of a game at scales 1 and 2, and the first paint of
             the table at scale 3; each with frames drawing only what
             changed, with TARNEL_WHOLE_FRAMES=1 (every frame the whole
             window, as before) and with the --before binary when given;
             beside the first paint, the first frame of an empty window of
             the same size drawn by SDL alone (anchor_window), the floor
             the machine and the X server set.
  benches    the GIF, rules, records and server benchmarks: GIF against
             giflib in the same run, the others against the figures in
             baseline.json (written by --write-baseline).
"""

import argparse
import json
import os
import re
import shutil
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
CLK_TCK = os.sysconf("SC_CLK_TCK")
PASSWORD = "perf12345"


def log(msg):
    print(msg, file=sys.stderr, flush=True)


class Run:
    def __init__(self, args):
        self.args = args
        self.build = os.path.abspath(args.build)
        self.bin = os.path.join(self.build, "bin")
        self.bench = os.path.join(self.build, "bench")
        self.dir = tempfile.mkdtemp(prefix="tarnel-perf-")
        os.chmod(self.dir, 0o700)
        self.children = []
        self.account = 0
        self.display = None
        self.big_screen = "3840x2400"

    # ------------------------------------------------------------ processes

    def spawn(self, argv, env=None, **kw):
        full = dict(os.environ)
        full.update(env or {})
        p = subprocess.Popen(argv, env=full, start_new_session=True, **kw)
        self.children.append(p)
        return p

    def stop(self, p):
        if p.poll() is None:
            try:
                os.killpg(p.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
            try:
                p.wait(3)
            except subprocess.TimeoutExpired:
                os.killpg(p.pid, signal.SIGKILL)
                p.wait()
        if p in self.children:
            self.children.remove(p)

    def cleanup(self):
        for p in list(self.children):
            self.stop(p)
        shutil.rmtree(self.dir, ignore_errors=True)

    # ------------------------------------------------------------ display

    def start_xvfb(self, size="1280x1024"):
        for n in range(90, 140):
            if os.path.exists(f"/tmp/.X11-unix/X{n}") or os.path.exists(f"/tmp/.X{n}-lock"):
                continue
            x = self.spawn(["Xvfb", f":{n}", "-screen", "0", f"{size}x24", "-nolisten", "tcp"],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            for _ in range(100):
                if os.path.exists(f"/tmp/.X11-unix/X{n}"):
                    break
                time.sleep(0.05)
            if x.poll() is None and os.path.exists(f"/tmp/.X11-unix/X{n}"):
                self.display = f":{n}"
                self.spawn(["openbox"], env={"DISPLAY": self.display},
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                time.sleep(1.0)
                return
            self.stop(x)
        raise SystemExit("perf: no free display for Xvfb")

    def env_for(self, mode):
        if mode == "xvfb":
            return {"DISPLAY": self.display, "SDL_VIDEODRIVER": "x11"}
        return {"SDL_VIDEODRIVER": "dummy"}

    # ------------------------------------------------------------ server, lobby

    def start_server(self, bots=False):
        accounts = os.path.join(self.dir, "accounts")
        if not os.path.exists(accounts):
            for k in range(64):
                subprocess.run([os.path.join(self.bin, "tarnel-server"), "--add-account", accounts, f"perf{k}"],
                               input=PASSWORD + "\n", text=True, check=True, stdout=subprocess.DEVNULL)
        argv = [os.path.join(self.bin, "tarnel-server"), "--listen", "127.0.0.1:0", "--accounts", accounts,
                "--tables", "16", "--grace-seconds", "0", "--seed", "7"]
        if bots:
            argv += ["--bots", "--think-ms", "200", "--turn-seconds", "3"]
        server = self.spawn(argv, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        line = server.stdout.readline()
        m = re.search(r"listening on \S*:(\d+)", line)
        if not m:
            raise SystemExit(f"perf: the server did not start: {line!r}")
        # Its log is not needed; keep the pipe from filling.
        subprocess.Popen(["cat"], stdin=server.stdout, stdout=subprocess.DEVNULL)
        return server, int(m.group(1))

    def wrapper(self, program, tag):
        """A script that notes the time and its pid, then becomes `program`."""
        path = os.path.join(self.dir, f"exec-{tag}.sh")
        with open(path, "w") as f:
            f.write("#!/bin/bash\n"
                    f'echo "$EPOCHREALTIME $$" > "{self.dir}/t0-{tag}"\n'
                    f'exec "{program}" "$@"\n')
        os.chmod(path, 0o700)
        return path

    def start_client(self, port, mode, tag, program=None, extra_env=None):
        """The lobby stand-in starting the table client (through the wrapper)."""
        self.account += 1
        runtime = os.path.join(self.dir, f"run-{tag}")
        os.makedirs(runtime, mode=0o700, exist_ok=True)
        frame_log = os.path.join(self.dir, f"frames-{tag}")
        automation = os.path.join(runtime, "automation.sock")
        env = {"XDG_RUNTIME_DIR": runtime, "TARNEL_SCREEN": "1024x768", "TARNEL_FRAME_LOG": frame_log,
               "TARNEL_AUTOMATION": automation}
        env.update(self.env_for(mode))
        env.update(extra_env or {})
        argv = [os.path.join(self.bin, "tarnel-lobby"), "--caption", "Quillmere", "--server",
                f"127.0.0.1:{port}", "--user", f"perf{self.account}", "--password", PASSWORD, "--",
                self.wrapper(program or os.path.join(self.bin, "tarnel"), tag)]
        lobby = self.spawn(argv, env=env, stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
        return lobby, frame_log, automation

    def start_anchor(self, mode, tag, tick_ms=0, frames=0, size=None):
        frame_log = os.path.join(self.dir, f"frames-{tag}")
        env = {"TARNEL_FRAME_LOG": frame_log}
        env.update(self.env_for(mode))
        argv = [self.wrapper(os.path.join(self.bench, "anchor_window"), tag)]
        if tick_ms or frames or size:
            argv += ["1" if frames else "0", "", str(tick_ms), str(frames)] + ([size] if size else [])
        p = self.spawn(argv, env=env,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return p, frame_log

    # ------------------------------------------------------------ readings

    def t0(self, tag):
        with open(os.path.join(self.dir, f"t0-{tag}")) as f:
            stamp, pid = f.read().split()
        return float(stamp) * 1e6, int(pid)

    @staticmethod
    def wait_present(frame_log, form, timeout=30):
        end = time.time() + timeout
        while time.time() < end:
            if os.path.exists(frame_log):
                with open(frame_log) as f:
                    for line in f:
                        part = line.split()
                        if len(part) == 3 and part[0] == "present" and part[1] == form:
                            return int(part[2])
            time.sleep(0.01)
        raise SystemExit(f"perf: no first frame of {form} in {timeout} s")

    @staticmethod
    def paints(frame_log):
        if not os.path.exists(frame_log):
            return 0
        with open(frame_log) as f:
            return sum(1 for line in f if line.startswith("paint "))

    def wait_quiet(self, frame_logs, settle, quiet, timeout=120):
        """Returns once `settle` seconds have passed and no frame log has
        grown for `quiet` seconds."""
        start = time.monotonic()
        last = [self.paints(f) for f in frame_logs]
        changed = start
        while time.monotonic() - start < timeout:
            time.sleep(0.25)
            now = [self.paints(f) for f in frame_logs]
            if now != last:
                last, changed = now, time.monotonic()
            if time.monotonic() - start >= settle and time.monotonic() - changed >= quiet:
                return
        raise SystemExit("perf: the table never went quiet")

    @staticmethod
    def status_kb(pid, key):
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith(key + ":"):
                    return int(line.split()[1])
        return 0

    @staticmethod
    def cpu_ticks(pid):
        with open(f"/proc/{pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return int(fields[11]) + int(fields[12])  # utime, stime (fields 14 and 15)

    @staticmethod
    def cpu_ns(pid):
        total = 0
        for tid in os.listdir(f"/proc/{pid}/task"):
            try:
                with open(f"/proc/{pid}/task/{tid}/schedstat") as f:
                    total += int(f.read().split()[0])
            except OSError:
                pass
        return total

    @staticmethod
    def automation(path, request, timeout=10):
        end = time.time() + timeout
        while True:
            try:
                with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as s:
                    s.settimeout(timeout)
                    s.connect(path)
                    s.sendall((json.dumps(request) + "\n").encode())
                    data = b""
                    while not data.endswith(b"\n"):
                        chunk = s.recv(65536)
                        if not chunk:
                            break
                        data += chunk
                    return json.loads(data)
            except (OSError, ValueError):
                if time.time() > end:
                    raise
                time.sleep(0.1)

    def wait_seated(self, automation, timeout=30):
        end = time.time() + timeout
        while time.time() < end:
            state = self.automation(automation, {"cmd": "state"})
            if state.get("ok") and state.get("g_bSeated"):
                return
            time.sleep(0.2)
        raise SystemExit("perf: the client was not seated")

    # ------------------------------------------------------------ figures

    def startup(self, mode, runs):
        server, port = self.start_server()
        client_ms, client_kb, anchor_ms, anchor_kb = [], [], [], []
        for k in range(runs):
            tag = f"a-{mode}-{k}"
            p, frames = self.start_anchor(mode, tag)
            present = self.wait_present(frames, "anchor")
            start, pid = self.t0(tag)
            anchor_ms.append((present - start) / 1000)
            time.sleep(0.5)
            anchor_kb.append(self.status_kb(pid, "VmHWM"))
            self.stop(p)

            tag = f"c-{mode}-{k}"
            lobby, frames, automation = self.start_client(port, mode, tag)
            present = self.wait_present(frames, "MainForm")
            start, pid = self.t0(tag)
            client_ms.append((present - start) / 1000)
            self.wait_seated(automation)
            time.sleep(1.0)
            client_kb.append(self.status_kb(pid, "VmHWM"))
            self.stop(lobby)
            log(f"  {mode} run {k + 1}: client {client_ms[-1]:.0f} ms {client_kb[-1] / 1024:.1f} MiB, "
                f"anchor {anchor_ms[-1]:.0f} ms {anchor_kb[-1] / 1024:.1f} MiB")
        self.stop(server)
        return {
            "client_ms": statistics.median(client_ms), "anchor_ms": statistics.median(anchor_ms),
            "client_mib": statistics.median(client_kb) / 1024, "anchor_mib": statistics.median(anchor_kb) / 1024,
            "runs": runs,
        }

    def idle(self, seconds, before=None):
        server, port = self.start_server()
        # SDL's dummy audio driver: a device that opens everywhere, with the
        # thread a real one has.
        sound = {"SDL_AUDIODRIVER": "dummy"}
        clients = {"client": self.start_client(port, "xvfb", "idle", extra_env=sound)}
        if before:
            clients["before"] = self.start_client(port, "xvfb", "idle-before", program=before, extra_env=sound)
        for name, (_, _, automation) in clients.items():
            self.wait_seated(automation)
            # Nothing plays: the music off in the settings window (the
            # sound device stays open, as on a desktop with sound).
            if self.automation(automation, {"cmd": "state"}).get("g_bMusic"):
                for form, widget in (("MainForm", "AnNiu(3)"), ("VosSet", "Command2(0)"), ("VosSet", "Command1(0)")):
                    r = self.automation(automation, {"cmd": "click", "form": form, "widget": widget})
                    if not r.get("ok"):
                        raise SystemExit(f"perf: music switch: {form}.{widget}: {r}")
            if self.automation(automation, {"cmd": "state"}).get("g_bMusic"):
                raise SystemExit("perf: the music is still on")
        pids = {name: self.t0(tag)[1] for name, tag in (("client", "idle"), ("before", "idle-before"))
                if name in clients}
        anchor, frames = self.start_anchor("xvfb", "idle-anchor")
        self.wait_present(frames, "anchor")
        pids["anchor"] = self.t0("idle-anchor")[1]
        ticker, frames = self.start_anchor("xvfb", "idle-ticker", tick_ms=50)
        self.wait_present(frames, "anchor")
        pids["ticker"] = self.t0("idle-ticker")[1]
        # Idle means between events: the window opens once the table has
        # drawn what seating brings (the start button comes some seconds
        # after the seat) and nothing has been painted for a while. Paints
        # inside the window are counted and reported.
        frame_logs = {name: log for name, (_, log, _) in clients.items()}
        self.wait_quiet(frame_logs.values(), settle=20, quiet=5)
        paints0 = {n: self.paints(f) for n, f in frame_logs.items()}
        ticks0 = {n: self.cpu_ticks(p) for n, p in pids.items()}
        ns0 = {n: self.cpu_ns(p) for n, p in pids.items()}
        wall0 = time.monotonic()
        time.sleep(seconds)
        wall = time.monotonic() - wall0
        out = {}
        for n, p in pids.items():
            if n in frame_logs:
                out.setdefault(n, {})["paints"] = self.paints(frame_logs[n]) - paints0[n]
            ticks = self.cpu_ticks(p) - ticks0[n]
            ns = self.cpu_ns(p) - ns0[n]
            out.setdefault(n, {}).update({"stat_pct": 100.0 * ticks / CLK_TCK / wall,
                                          "sched_pct": 100.0 * ns / 1e9 / wall})
        for n, p in pids.items():
            out[n]["wakeups_per_s"] = self.wakeup_rate(p, 20)
        # The lobby stand-in that started the client, waiting for it to end.
        out["lobby"] = {"wakeups_per_s": self.wakeup_rate(clients["client"][0].pid, 20)}
        if shutil.which("strace"):
            for n, p in pids.items():
                out[n]["syscalls_per_s"] = self.strace_rate(p, 20)
        # The table minimised (behind the lobby).
        for name, (_, _, automation) in clients.items():
            self.automation(automation, {"cmd": "window", "form": "MainForm", "action": "minimize"})
        time.sleep(2)
        for n in clients:
            out[n]["minimised_wakeups_per_s"] = self.wakeup_rate(pids[n], 20)
            if shutil.which("strace"):
                out[n]["minimised_syscalls_per_s"] = self.strace_rate(pids[n], 20)
        self.stop(anchor)
        self.stop(ticker)
        for lobby, _, _ in clients.values():
            self.stop(lobby)
        self.stop(server)
        out["seconds"] = seconds
        return out

    @staticmethod
    def switches(pid):
        """Context switches of every thread, by thread name: each voluntary
        one is a sleep, so a wake-up after it."""
        out = {}
        for tid in os.listdir(f"/proc/{pid}/task"):
            try:
                with open(f"/proc/{pid}/task/{tid}/status") as f:
                    st = dict(line.split(":", 1) for line in f if ":" in line)
                out[tid] = (st["Name"].strip(), int(st["voluntary_ctxt_switches"]) +
                            int(st["nonvoluntary_ctxt_switches"]))
            except OSError:
                pass
        return out

    def wakeup_rate(self, pid, seconds):
        before = self.switches(pid)
        time.sleep(seconds)
        after = self.switches(pid)
        per = {}
        for tid, (name, n) in after.items():
            per[f"{name}/{tid}"] = (n - before.get(tid, (name, 0))[1]) / seconds
        return {"total": sum(per.values()), **per}

    def strace_rate(self, pid, seconds):
        report = os.path.join(self.dir, f"strace-{pid}")
        p = subprocess.Popen(["strace", "-c", "-f", "-o", report, "-p", str(pid)],
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(seconds)
        p.send_signal(signal.SIGINT)
        p.wait()
        calls, detail = 0, {}
        with open(report) as f:
            for line in f:
                part = line.split()
                if len(part) >= 5 and part[-1] == "total":
                    calls = int(part[3])
                elif len(part) >= 5 and part[3].isdigit():
                    detail[part[-1]] = int(part[3])
        return {"total": calls / seconds, **{k: v / seconds for k, v in sorted(detail.items())}}

    def frames_in_play(self, seconds, tag="play", program=None, extra_env=None):
        server, port = self.start_server(bots=True)
        lobby, frames, automation = self.start_client(port, "xvfb", tag, program, extra_env)
        self.wait_seated(automation)
        # The start button (AnNiu(2)) once it can be pressed: the game
        # begins at once with the bots; the turn clock plays for the client.
        end = time.time() + 20
        while time.time() < end:
            state = self.automation(automation, {"cmd": "state"})
            if state.get("g_AnNiuState", [None] * 3)[2] == 0:
                break
            time.sleep(0.2)
        self.automation(automation, {"cmd": "click", "widget": "AnNiu(2)"})
        time.sleep(seconds)
        self.stop(lobby)
        self.stop(server)
        paints = self.main_paints(frames)[1:]  # the first frame builds every texture
        if not paints:
            return {}
        paints.sort()
        if tag != "play":
            return {"count": len(paints), "median_ms": statistics.median(paints),
                    "p90_ms": paints[int(0.9 * (len(paints) - 1))], "max_ms": paints[-1]}
        # The anchor's own full-window frames (clear, one line, present).
        anchor, anchor_frames = self.start_anchor("xvfb", "frames-anchor", frames=30)
        anchor.wait(30)
        self.stop(anchor)
        own = []
        with open(anchor_frames) as f:
            for line in f:
                part = line.split()
                if len(part) >= 3 and part[0] == "paint":
                    own.append(float(part[2]) / 1000)
        return {"count": len(paints), "median_ms": statistics.median(paints),
                "p90_ms": paints[int(0.9 * (len(paints) - 1))], "max_ms": paints[-1],
                "anchor_median_ms": statistics.median(own) if own else 0}

    @staticmethod
    def main_paints(frame_log):
        """The whole time (paint and present) of each frame of the table window, ms."""
        out = []
        if os.path.exists(frame_log):
            with open(frame_log) as f:
                for line in f:
                    part = line.split()
                    if len(part) >= 3 and part[0] == "paint" and part[1] == "MainForm":
                        out.append(float(part[2]) / 1000)
        return out

    def hover_frames(self, tag, scale, program=None, extra_env=None, moves=40):
        """A client seated alone at UI `scale`: the pointer onto the start
        button and off it onto the strip below, `moves` times each; the
        frames those moves drew."""
        server, port = self.start_server()
        env = {"TARNEL_UI_SCALE": str(scale), "TARNEL_SCREEN": self.big_screen, **(extra_env or {})}
        lobby, frames, automation = self.start_client(port, "xvfb", tag, program, env)
        self.wait_seated(automation)
        self.wait_quiet([frames], settle=2, quiet=1.5)
        first = self.main_paints(frames)
        before = len(first)
        for _ in range(moves):
            for widget in ("AnNiu(2)", "imgDilan"):
                r = self.automation(automation, {"cmd": "mouse", "widget": widget, "action": "move"})
                if not r.get("ok"):
                    raise SystemExit(f"perf: hover on {widget}: {r}")
                time.sleep(0.03)
        self.wait_quiet([frames], settle=0.5, quiet=1)
        self.stop(lobby)
        self.stop(server)
        hovers = sorted(self.main_paints(frames)[before:])
        if not hovers:
            return {}
        return {"count": len(hovers), "median_ms": statistics.median(hovers),
                "p90_ms": hovers[int(0.9 * (len(hovers) - 1))], "first_paint_ms": first[0] if first else 0}

    def first_paint(self, tag, scale, program=None, extra_env=None):
        """The first frame of the table window at UI `scale` (every picture
        made into a texture), from its frame log."""
        server, port = self.start_server()
        env = {"TARNEL_UI_SCALE": str(scale), "TARNEL_SCREEN": self.big_screen, **(extra_env or {})}
        lobby, frames, automation = self.start_client(port, "xvfb", tag, program, env)
        self.wait_present(frames, "MainForm")
        time.sleep(0.5)
        self.stop(lobby)
        self.stop(server)
        paints = self.main_paints(frames)
        return paints[0] if paints else 0

    def empty_first_paint(self, tag, size):
        """The first frame of an empty window of `size` (WxH) drawn and
        presented by SDL alone, ms: the floor of a first paint of that size
        on this machine and X server."""
        p, frames = self.start_anchor("xvfb", tag, size=size)
        self.wait_present(frames, "anchor")
        self.stop(p)
        with open(frames) as f:
            for line in f:
                part = line.split()
                if len(part) == 3 and part[0] == "first" and part[1] == "anchor":
                    return float(part[2]) / 1000
        return 0

    def repaint(self, runs, play_seconds, before=None):
        """The repaint figures (see the module's text); `runs` of each."""
        variants = [("after", None, {}), ("whole", None, {"TARNEL_WHOLE_FRAMES": "1"})]
        if before:
            variants.append(("before", os.path.abspath(before), {}))
        out = {}
        for run in range(runs):
            for name, program, env in variants:
                tag = f"{name}-{run}"
                log(f"  repaint {tag}")
                r = out.setdefault(name, {"hover2": [], "first3": [], "play2": [], "play1": []})
                if name == "after":
                    # The table at scale 3 is 1024 x 768 design pixels.
                    out.setdefault("empty", {"first3": []})["first3"].append(
                        self.empty_first_paint(f"empty3-{run}", "3072x2304"))
                h = self.hover_frames(f"hover2-{tag}", 2, program, env)
                if h:
                    r["hover2"].append(h["median_ms"])
                r["first3"].append(self.first_paint(f"first3-{tag}", 3, program, env))
                if run == 0:
                    for scale in (1, 2):
                        f = self.frames_in_play(play_seconds, f"play{scale}-{tag}", program,
                                                {"TARNEL_UI_SCALE": str(scale), "TARNEL_SCREEN": self.big_screen,
                                                 **env})
                        if f:
                            r[f"play{scale}"].append(f["median_ms"])
        return out

    def gbench(self, name, filt=None, reps=3, extra=()):
        argv = [os.path.join(self.bench, name), "--benchmark_format=json",
                f"--benchmark_repetitions={reps}", "--benchmark_report_aggregates_only=true", *extra]
        if filt:
            argv.append(f"--benchmark_filter={filt}")
        out = subprocess.run(argv, capture_output=True, text=True, check=True).stdout
        res = {}
        for b in json.loads(out)["benchmarks"]:
            if b.get("aggregate_name") == "median":
                unit = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b["time_unit"]]
                # Milliseconds: of CPU, or of the wall clock for the
                # benchmarks that ask for it (the records file's disk time).
                key = "real_time" if b["run_name"].endswith("/real_time") else "cpu_time"
                res[b["run_name"]] = b[key] * unit
        return res


def fmt_ms(ms):
    return f"{ms:.2f} ms" if ms >= 1 else f"{ms * 1000:.2f} us"


def fmt_ratio(a, b):
    return f"{a / b:.2f}x" if b else "-"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default="build")
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--idle-seconds", type=int, default=60)
    ap.add_argument("--play-seconds", type=int, default=20)
    ap.add_argument("--before", help="another tarnel binary measured idle beside this one")
    ap.add_argument("--only", default="startup,idle,frame,repaint,benches")
    ap.add_argument("--repaint-runs", type=int, default=3)
    ap.add_argument("--json", help="write every figure here")
    ap.add_argument("--write-baseline", action="store_true")
    args = ap.parse_args()
    only = set(args.only.split(","))
    run = Run(args)
    figures = {}
    try:
        if "repaint" in only:
            # Its own large screen first: the table at scale 3 is 3072 x 2304.
            run.start_xvfb(run.big_screen)
            log("repaint")
            figures["repaint"] = run.repaint(args.repaint_runs, args.play_seconds, args.before)
            figures["frame_bench"] = run.gbench("frame_bench", reps=5)
            run.display = None
        if "startup" in only or "idle" in only or "frame" in only:
            run.start_xvfb()
        if "startup" in only:
            for mode in ("xvfb", "dummy"):
                log(f"start-up, {mode}")
                figures[f"startup_{mode}"] = run.startup(mode, args.runs)
        if "idle" in only:
            log(f"idle, {args.idle_seconds} s")
            figures["idle"] = run.idle(args.idle_seconds, args.before)
        if "frame" in only:
            log("frame cost")
            figures["frame_client"] = run.frames_in_play(args.play_seconds)
            if "frame_bench" not in figures:
                figures["frame_bench"] = run.gbench("frame_bench", reps=5)
        if "benches" in only:
            log("benchmarks")
            figures["gif"] = run.gbench("bench_gif")
            figures["rules"] = run.gbench("rules_bench", "BM_ClassifySubsets/wild:[012]/table:0|BM_HintFollow")
            figures["records"] = run.gbench("results_bench", extra=("--benchmark_min_time=0.2",))
            figures["server"] = run.gbench("bench_server_bots")
    finally:
        run.cleanup()

    baseline_path = os.path.join(HERE, "baseline.json")
    if args.write_baseline:
        base = {k: figures[k] for k in ("rules", "records", "server") if k in figures}
        with open(baseline_path, "w") as f:
            json.dump(base, f, indent=1, sort_keys=True)
            f.write("\n")
    baseline = json.load(open(baseline_path)) if os.path.exists(baseline_path) else {}
    if args.json:
        with open(args.json, "w") as f:
            json.dump(figures, f, indent=1)

    rows = []
    for mode in ("xvfb", "dummy"):
        s = figures.get(f"startup_{mode}")
        if s:
            rows.append((f"start to first frame, {mode} (median of {s['runs']})", f"{s['client_ms']:.0f} ms",
                         f"{s['anchor_ms']:.0f} ms", fmt_ratio(s["client_ms"], s["anchor_ms"]), "<= 2x"))
            rows.append((f"peak RSS, {mode}", f"{s['client_mib']:.1f} MiB", f"{s['anchor_mib']:.1f} MiB",
                         fmt_ratio(s["client_mib"], s["anchor_mib"]), "<= 2x"))
    i = figures.get("idle")
    if i:
        for name in ("client", "before"):
            if name in i:
                c, a = i[name], i["anchor"]
                label = "idle CPU, seated, Xvfb + openbox" + (" (--before binary)" if name == "before" else "")
                rows.append((f"{label}, {i['seconds']} s ({c.get('paints', 0)} paints), stat (schedstat)",
                             f"{c['stat_pct']:.3f} % ({c['sched_pct']:.3f} %)",
                             f"{a['stat_pct']:.3f} % ({a['sched_pct']:.3f} %)", "-", "<= 0.2 %"))
                rows.append((f"  wake-ups a second, all threads{' (before)' if name == 'before' else ''}",
                             f"{c['wakeups_per_s']['total']:.2f}", f"{a['wakeups_per_s']['total']:.2f}", "-", "<= 1"))
                if "minimised_wakeups_per_s" in c:
                    rows.append((f"  the same, minimised{' (before)' if name == 'before' else ''}",
                                 f"{c['minimised_wakeups_per_s']['total']:.2f}", "", "-", "<= 1"))
                if "syscalls_per_s" in c:
                    rows.append((f"  system calls a second{' (before)' if name == 'before' else ''}",
                                 f"{c['syscalls_per_s']['total']:.1f}",
                                 f"{a['syscalls_per_s']['total']:.1f}", "-", ""))
        if "lobby" in i:
            rows.append(("  the lobby stand-in while its table waits: wake-ups a second",
                         f"{i['lobby']['wakeups_per_s']['total']:.2f}", "", "-", "<= 1"))
        t = i["ticker"]
        rows.append(("  the anchor woken every 50 ms doing nothing (floor of a 20 Hz tick)", "",
                     f"{t['stat_pct']:.3f} % ({t['sched_pct']:.3f} %)", "-", ""))
    f = figures.get("frame_client")
    if f:
        rows.append((f"repaint of the table in play, Xvfb (client's log, {f['count']} frames)",
                     f"median {f['median_ms']:.2f} ms, p90 {f['p90_ms']:.2f} ms",
                     f"full-window frame {f['anchor_median_ms']:.2f} ms",
                     fmt_ratio(f["median_ms"], f["anchor_median_ms"]), "a few ms"))
    fb = figures.get("frame_bench")
    if fb:
        rows.append(("play message + whole-table repaint, 1024x768 (frame_bench)",
                     f"{fb.get('BM_RepaintAfterPlayMessage', 0):.2f} ms",
                     f"{fb.get('BM_PlayMessageDispatchOnly', 0) * 1000:.1f} us dispatch only", "", "a few ms"))
        for label, part, whole, goal in (
                ("play message + its frame, scale 1 (frame_bench)", "BM_PlayFrame/scale10:10/whole:0",
                 "BM_PlayFrame/scale10:10/whole:1", "no worse than 0.95 ms"),
                ("play message + its frame, scale 2 (frame_bench)", "BM_PlayFrame/scale10:20/whole:0",
                 "BM_PlayFrame/scale10:20/whole:1", "<= 3 ms"),
                ("hover frame, scale 2 (frame_bench)", "BM_HoverFrame/scale10:20/whole:0",
                 "BM_HoverFrame/scale10:20/whole:1", "<= 0.25x"),
                ("first paint, scale 3 (frame_bench)", "BM_FirstPaint/scale10:30", None, "<= 40 ms")):
            if part in fb:
                rows.append((label, f"{fb[part]:.2f} ms", f"whole window {fb[whole]:.2f} ms" if whole in fb else "",
                             fmt_ratio(fb[part], fb[whole]) if whole in fb else "-", goal))
    rp = figures.get("repaint")
    if rp:
        def spread(v):
            return (f"median {statistics.median(v):.2f} ms ({min(v):.2f}-{max(v):.2f}, {len(v)} runs)"
                    if v else "-")
        for key, label, goal in (("hover2", "hover frame, scale 2, Xvfb (median of each run's frames)", "<= 0.25x, <= 1 ms"),
                                 ("play2", "frames of a game, scale 2, Xvfb", "<= 3 ms"),
                                 ("play1", "frames of a game, scale 1, Xvfb", "no worse"),
                                 ("first3", "first paint of the table, scale 3, Xvfb", "<= 40 ms")):
            a, w = rp.get("after", {}).get(key, []), rp.get("whole", {}).get(key, [])
            b = rp.get("before", {}).get(key, [])
            anchor = f"whole frames {spread(w)}" + (f"; before {spread(b)}" if b else "")
            rows.append((label, spread(a), anchor,
                         fmt_ratio(statistics.median(a), statistics.median(w)) if a and w else "-", goal))
        e = rp.get("empty", {}).get("first3", [])
        if e:
            a = rp.get("after", {}).get("first3", [])
            rows.append(("  an empty window of that size, SDL alone (clear and present): the floor here",
                         "", spread(e), fmt_ratio(statistics.median(a), statistics.median(e)) if a else "-", ""))
    g = figures.get("gif")
    if g:
        for pic in ("Card86x118", "Screen1024x768"):
            ours, theirs = g.get(f"Ours/{pic}"), g.get(f"Giflib/{pic}")
            if ours and theirs:
                rows.append((f"GIF decode {pic}", f"{ours * 1000:.1f} us", f"giflib {theirs * 1000:.1f} us",
                             fmt_ratio(ours, theirs), "<= 1x"))
    for key, label in (("rules", "rules"), ("records", "records"), ("server", "server")):
        for name, ms in sorted(figures.get(key, {}).items()):
            base = baseline.get(key, {}).get(name)
            rows.append((f"{label} {name}", fmt_ms(ms), f"baseline {fmt_ms(base)}" if base else "no baseline",
                         fmt_ratio(ms, base) if base else "-", ""))
    print("| figure | tarnel | anchor | ratio | goal |")
    print("|---|---|---|---|---|")
    for r in rows:
        print("| " + " | ".join(r) + " |")
    if i:
        for name in ("client", "before", "anchor", "ticker"):
            if name in i and "syscalls_per_s" in i[name]:
                top = sorted(((v, k) for k, v in i[name]["syscalls_per_s"].items() if k != "total"), reverse=True)[:6]
                print(f"\nsystem calls a second, {name}: " + ", ".join(f"{k} {v:.1f}" for v, k in top))
        for name in ("client", "before", "anchor"):
            for key in ("wakeups_per_s", "minimised_wakeups_per_s"):
                if name in i and key in i[name]:
                    per = ", ".join(f"{k} {v:.2f}" for k, v in sorted(i[name][key].items()) if k != "total" and v)
                    print(f"\n{key.replace('_', ' ')}, {name}: {per or 'none'}")


if __name__ == "__main__":
    main()
