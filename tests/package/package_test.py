#!/usr/bin/env python3
"""The Debian package as a user gets it.

    tests/package/package_test.py build/tarnel_<version>_amd64.deb

1. lintian on the package: no error (its whole output is printed).
2. apt-get install ./tarnel_*.deb, then desktop-file-validate and
   appstreamcli validate --no-net on the files as installed.
3. The menu entry's Exec line, run as an ordinary user (nobody, when this
   runs as root) with a throwaway HOME under Xvfb, opens a practice table;
   one whole game is played through the table's automation endpoint (the
   hint played on every turn, as tests/soak does).
4. The records file is in $HOME/.local/share/tarnel/ (the folder 0700), and
   nothing under the package's folders was written or added.
5. The package is removed (purged), with any package its installation
   brought in, and nothing of it is left under /usr.

The removal runs however the test ends (an exception, Ctrl-C, SIGTERM), so
the machine is left as it was found. Needs root (CI runs as root) or sudo.
Exit status 0 when every check passed.
"""

import atexit
import os
import pwd
import re
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "soak"))
from soak import Automation  # noqa: E402

PACKAGE = "tarnel"
GAME_TIMEOUT = 240  # seconds for the whole game (bots think 0.8 s a play)
SUDO = [] if os.geteuid() == 0 else ["sudo", "-n"]

failures = []


def log(msg):
    print(f"[package] {msg}", flush=True)


def check(ok, what):
    log(("ok: " if ok else "FAILED: ") + what)
    if not ok:
        failures.append(what)
    return ok


def run(argv, **kw):
    return subprocess.run(argv, text=True, capture_output=True, **kw)


def installed_packages():
    r = run(["dpkg-query", "-W", "-f", "${Package}:${Architecture} ${Status}\n"])
    return {line.split()[0] for line in r.stdout.splitlines() if line.endswith("install ok installed")}


class Installation:
    """The package installed, and removed again (with what it brought in)
    exactly once, whatever ends the test."""

    def __init__(self, deb):
        self.deb, self.before, self.files, self.done = deb, None, [], False

    def install(self):
        self.before = installed_packages()
        env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
        r = run(SUDO + ["apt-get", "install", "-y", "-q", self.deb], env=env)
        if r.returncode != 0:
            sys.exit(f"apt-get install failed:\n{r.stdout}{r.stderr}")
        self.files = run(["dpkg-query", "-L", PACKAGE]).stdout.split("\n")
        self.files = [f for f in self.files if f.startswith("/")]

    def remove(self):
        if self.done or self.before is None:
            return
        self.done = True
        env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
        added = sorted(p for p in installed_packages() - self.before if not p.startswith(PACKAGE + ":"))
        r = run(SUDO + ["apt-get", "purge", "-y", "-q", PACKAGE] + added, env=env)
        log(f"removed {PACKAGE}" + (f" and {', '.join(added)}" if added else "") +
            ("" if r.returncode == 0 else f": FAILED\n{r.stdout}{r.stderr}"))


def lintian(deb):
    r = run(["lintian", "--tag-display-limit", "0", deb])
    out = "\n".join(l for l in (r.stdout + r.stderr).splitlines() if "root privileges" not in l)
    log("lintian:\n" + (out or "(nothing)"))
    check(not re.search(r"^E: ", out, re.M), "lintian reports no error")


def desktop_entry():
    entries = [f for f in inst.files if f.startswith("/usr/share/applications/") and f.endswith(".desktop")]
    metainfo = [f for f in inst.files if f.startswith("/usr/share/metainfo/") and f.endswith(".xml")]
    check(len(entries) == 1 and len(metainfo) == 1, "one desktop entry and one metainfo file installed")
    r = run(["desktop-file-validate"] + entries)
    check(r.returncode == 0 and not r.stdout.strip(), f"desktop-file-validate {' '.join(entries)} {r.stdout}")
    r = run(["appstreamcli", "validate", "--no-net"] + metainfo)
    check(r.returncode == 0, f"appstreamcli validate --no-net: {r.stdout.strip()}")
    exec_line = None
    in_entry = False
    with open(entries[0], encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if line.startswith("["):
                in_entry = line == "[Desktop Entry]"
            elif in_entry and line.startswith("Exec="):
                exec_line = line[len("Exec="):]
    # No arguments from the menu: the field codes (%f, %U ...) go.
    argv = [a for a in (exec_line or "").split() if not re.fullmatch(r"%[a-zA-Z]", a)]
    check(bool(argv), f"the desktop entry's Exec line: {exec_line}")
    return argv


def tree_snapshot():
    """Every path under the package's own folders, with its change time."""
    roots = {"/usr/games", "/usr/share/" + PACKAGE, "/usr/lib/" + PACKAGE}
    snap = {}
    for root in roots:
        for dirpath, dirnames, filenames in os.walk(root):
            for name in [""] + dirnames + filenames:
                p = os.path.join(dirpath, name) if name else dirpath
                try:
                    st = os.lstat(p)
                    snap[p] = (st.st_mtime_ns, st.st_ctime_ns, st.st_size)
                except OSError:
                    pass
    return snap


def free_display():
    for n in range(90, 140):
        if not os.path.exists(f"/tmp/.X11-unix/X{n}") and not os.path.exists(f"/tmp/.X{n}-lock"):
            return n
    sys.exit("no free X display number")


def start_practice_table(exec_argv, env, automation_path):
    """Starts a practice table from the menu entry, as a person does, and
    returns the program and the table's automation connection.

    The menu entry opens the lobby window, which answers on TARNEL_AUTOMATION;
    its practice button `cmdPractice` starts the local server with bots and
    the table, which answers on TARNEL_TABLE_AUTOMATION (the lobby never
    hands the table its own endpoint)."""
    lobby_path = os.path.join(os.path.dirname(automation_path), "lobby.sock")
    env = dict(env, TARNEL_AUTOMATION=lobby_path, TARNEL_TABLE_AUTOMATION=automation_path)
    proc = subprocess.Popen(exec_argv, env=env, stdout=open(os.path.join(env["HOME"], "menu.log"), "wb"),
                            stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL, preexec_fn=as_user,
                            start_new_session=True)
    lobby = Automation(lobby_path)
    if not lobby.connect(time.monotonic() + 60):
        return proc, None
    check(lobby.ok({"cmd": "click", "widget": "cmdPractice"}), "the lobby window's practice button (练习)")
    lobby.close()
    table = Automation(automation_path)
    if not table.connect(time.monotonic() + 60):
        return proc, None
    return proc, table


def play_one_game(table):
    """Plays like a quick player until the first game's settlement: the ace
    call shown, the hint played on every turn, a chest opened when his own
    chests wait. True when the game ended."""
    started = False
    deadline = time.monotonic() + GAME_TIMEOUT
    while time.monotonic() < deadline:
        st = table.request({"cmd": "state"})
        if not st.get("ok"):
            return False
        if st.get("g_nGameCount", 0) >= 1:
            return True
        if not started and st.get("g_bSeated") and st.get("g_AnNiuState", [1, 1, 1])[2] == 0:
            started = table.ok({"cmd": "click", "widget": "AnNiu(2)"})
        elif st.get("g_bCallClock"):
            table.ok({"cmd": "click", "widget": "jiaoPai(0)"})
        elif st.get("g_bMyTurn") and st.get("g_bCanPlay"):
            table.ok({"cmd": "click", "widget": "Operation(1)"})
            table.ok({"cmd": "click", "widget": "Operation(0)"})
        elif not st.get("g_bInGame"):
            for i in range(15):
                if table.ok({"cmd": "click", "widget": f"ImgProp({i})"}):
                    break
        time.sleep(0.1)
    return False


user = None


def as_user():
    if user is not None:
        os.setgroups([])
        os.setgid(user.pw_gid)
        os.setuid(user.pw_uid)


def main():
    global inst, user
    if len(sys.argv) != 2 or not os.path.isfile(sys.argv[1]):
        sys.exit(__doc__)
    deb = os.path.abspath(sys.argv[1])
    if SUDO and (not shutil.which("sudo") or run(["sudo", "-n", "true"]).returncode != 0):
        # A developer's machine without root: CI runs as root, where this
        # never skips.
        log("skipped: installing the package needs root (or sudo without a password)")
        return 0
    if os.geteuid() == 0:
        user = pwd.getpwnam("nobody")
    if run(["dpkg-query", "-W", "-f", "${Status}", PACKAGE]).stdout.endswith("install ok installed"):
        sys.exit(f"{PACKAGE} is installed already: this test would remove it")

    lintian(deb)

    inst = Installation(deb)
    atexit.register(inst.remove)
    for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        signal.signal(sig, lambda s, f: sys.exit(128 + s))
    inst.install()
    log(f"installed {len(inst.files)} paths")
    exec_argv = desktop_entry()
    if failures:
        return 1

    home = tempfile.mkdtemp(prefix="tarnel-user-")
    atexit.register(shutil.rmtree, home, True)
    os.chmod(home, 0o700)
    if user:
        os.chown(home, user.pw_uid, user.pw_gid)
    display = free_display()
    xvfb = subprocess.Popen(["Xvfb", f":{display}", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    atexit.register(lambda: (xvfb.terminate(), xvfb.wait()))
    deadline = time.monotonic() + 20
    while not os.path.exists(f"/tmp/.X11-unix/X{display}") and time.monotonic() < deadline:
        time.sleep(0.05)

    automation = os.path.join(home, "table.sock")
    # What a desktop session gives a program, and nothing of the build:
    # games on the PATH, the user's HOME, the display. There is no sound
    # card on a CI machine: SDL's dummy sound driver.
    env = {"HOME": home, "PATH": "/usr/local/bin:/usr/bin:/bin:/usr/games", "DISPLAY": f":{display}",
           "LANG": "C.UTF-8", "SDL_AUDIODRIVER": "dummy", "XDG_RUNTIME_DIR": os.path.join(home, "run"),
           "TARNEL_AUTOMATION": automation}
    os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700)
    if user:
        os.chown(env["XDG_RUNTIME_DIR"], user.pw_uid, user.pw_gid)

    before = tree_snapshot()
    started = time.monotonic()
    proc, table = start_practice_table(exec_argv, env, automation)
    atexit.register(lambda: proc.poll() is None and os.killpg(proc.pid, signal.SIGKILL))
    if not check(table is not None, f"the menu entry opened a practice table ({' '.join(exec_argv)})"):
        log(open(os.path.join(home, "menu.log"), errors="replace").read())
        return 1
    played = play_one_game(table)
    st = table.request({"cmd": "state"})
    check(played, f"a whole game played through the table ({time.monotonic() - started:.0f} s)")
    check(st.get("Prop_GameDllState") == 2, "the installed plug-in (root's, 0644) was loaded and started")
    table.ok({"cmd": "window", "form": "MainForm", "action": "close"})
    table.close()
    # The lobby window stays open after the table; the person closes it.
    time.sleep(2)
    os.killpg(proc.pid, signal.SIGTERM)
    try:
        proc.wait(30)
    except subprocess.TimeoutExpired:
        os.killpg(proc.pid, signal.SIGKILL)
        proc.wait(30)
    log(f"the lobby window ended with status {proc.returncode}")

    data = os.path.join(home, ".local", "share", PACKAGE)
    records = os.path.join(data, "info.qm")
    check(os.path.isfile(records) and b"[juNum:1]" in open(records, "rb").read(),
          f"the game's record is in {records}")
    check(os.path.isdir(data) and stat.S_IMODE(os.stat(data).st_mode) == 0o700, f"{data} is private (0700)")
    after = tree_snapshot()
    changed = sorted(p for p in set(before) | set(after) if before.get(p) != after.get(p))
    check(not changed, "nothing written under the install prefix" + (f": {changed}" if changed else ""))

    inst.remove()
    left = [f for f in inst.files if os.path.lexists(f) and not os.path.isdir(f)]
    left += [d for d in ("/usr/share/" + PACKAGE, "/usr/lib/" + PACKAGE, "/usr/share/doc/" + PACKAGE)
             if os.path.lexists(d)]
    check(not left, "nothing of the package left under /usr" + (f": {left}" if left else ""))
    check(run(["dpkg-query", "-W", PACKAGE]).returncode != 0 or
          "not-installed" in run(["dpkg-query", "-W", "-f", "${Status}", PACKAGE]).stdout,
          "the package is gone from dpkg's database")

    log("all checks passed" if not failures else f"{len(failures)} check(s) failed")
    return 0 if not failures else 1


if __name__ == "__main__":
    sys.exit(main())
