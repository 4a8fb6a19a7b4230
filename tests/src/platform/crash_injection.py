#!/usr/bin/env python3
"""Kills tovrin-invoke at each file-changing system call of the core's twelve file-changing
commands (strace's fault injection, attached once the tool's start-up is over, so each kill lands
inside the command; each is checked to have landed at its call) and checks what a crash may never
leave behind: a file of the notes folder or a backup day holds its old or its new content whole, a
backup day with a summary is complete, a version copy is whole, the JSON files parse, and nothing
outside our folders changed; that the next start sweeps the temporaries the kill left (in the
folder "save as" wrote to as well) and lists no unfinished backup day; and that the command run
again succeeds and leaves no temporary file.
Prints the number of crash points of each command.

A OneNote conversion is killed the same way: what it leaves in the temporary folder is swept by
the next start once a day old.

"Save as" is killed the same way, through the file plugin's write run outside the window: the
file the user named holds its old content or the new one whole.

Usage: crash_injection.py TOVRIN_INVOKE [FIXTURES [SAVE_AS]]. Exits 77 (skipped) when strace cannot trace
here. Without FIXTURES the conversion is not run."""
import collections
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

INVOKE = sys.argv[1]
FIXTURES = sys.argv[2] if len(sys.argv) > 2 and os.path.isdir(sys.argv[2]) else None
SECTION = "tika-testOneNote2016.one"
SAVE_AS = sys.argv[3] if len(sys.argv) > 3 and os.path.exists(sys.argv[3]) else None
# The program that runs an operation, where it is not tovrin-invoke.
PROGRAMS = {"save as": SAVE_AS}
WRITE_CALLS = {"open", "openat", "creat", "write", "pwrite64", "writev", "rename", "renameat", "renameat2", "link",
               "linkat", "unlink", "unlinkat", "mkdir", "mkdirat", "rmdir", "fsync", "fdatasync", "ftruncate",
               "copy_file_range", "symlink", "symlinkat", "utimensat", "fchmod", "fchmodat"}
TEMPORARY = re.compile(r".*\.[0-9-]{10,}(\.[a-z]+)?\.tmp$")
CONVERSION = "pemro-onenote-"
DAY = "2024-05-02"
IMAGE = "0123456789abcdef0123.png"


def env_for(home):
    env = {k: v for k, v in os.environ.items() if not k.startswith("XDG_")}
    # The temporary folder is the home's, and the folder "picked" stands for files the user chose.
    env.update(HOME=home, XDG_DATA_HOME=os.path.join(home, "data"), LC_ALL="C.UTF-8",
               TMPDIR=os.path.join(home, "tmp"), TOVRIN_INVOKE_CHOSEN=os.path.join(home, "picked"))
    return env


def notes(home):
    return os.path.join(home, "Documents", "Tovrin")


def invoke(home, command, args, check=True, program=None):
    text = json.dumps(args)
    if program:
        r = subprocess.run([program], input=f"{command} {text}\n", env=env_for(home), capture_output=True, text=True)
        answer = json.loads(r.stdout) if r.returncode == 0 and r.stdout.strip() else {"error": r.stderr}
        r = subprocess.CompletedProcess(r.args, 0 if "ok" in answer else 1, "", answer.get("error", ""))
    elif len(text) < 100_000:
        r = subprocess.run([INVOKE, command, text], env=env_for(home), capture_output=True, text=True)
    else:
        # Longer than one argument may be: through a script on standard input, its answer line
        # turned into the exit code and the streams of a single command.
        r = subprocess.run([INVOKE, "--script", "/dev/stdin"], input=f"{command} {text}\n", env=env_for(home),
                           capture_output=True, text=True)
        answer = json.loads(r.stdout) if r.returncode == 0 and r.stdout.strip() else {"error": r.stderr}
        r = subprocess.CompletedProcess(r.args, 0 if "ok" in answer else 1,
                                        json.dumps(answer.get("ok")) if "ok" in answer else "", answer.get("error", ""))
    if check and r.returncode != 0:
        raise RuntimeError(f"{command} failed during setup: {r.stderr}")
    return r


def write(path, data, age=None):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data if isinstance(data, bytes) else data.encode())
    if age is not None:
        t = time.time() - age
        os.utime(path, (t, t))


def prepare(home):
    """A notes folder with a bit of everything, one complete backup day and a version copy."""
    n = notes(home)
    write(os.path.join(n, "NB", "a.md"), "old a " * 500, age=5000)
    write(os.path.join(n, "NB", "S", "b.md"), "old b", age=5000)
    for i in range(4):
        write(os.path.join(n, "Work", f"w{i}.md"), f"work note {i} " * (50 + 200 * i), age=5000)
    write(os.path.join(n, ".quick-notes", "q.md"), "quick", age=5000)
    write(os.path.join(n, "settings.json"), '{"theme":"old"}', age=5000)
    write(os.path.join(n, "library.json"), '{"notes":["old"]}', age=5000)
    write(os.path.join(n, ".assets", IMAGE), b"\x89PNG old image" * 100, age=5000)
    # A temporary file a crash left two days ago: removed when its folder is next written.
    write(os.path.join(n, "NB", ".a.md.1-1-1765000000000000000.save.tmp"), "stale", age=2 * 86400)
    write(os.path.join(home, "outside", "keep.txt"), "outside")
    # The file "save as" replaces, chosen in the dialog: owner-only, as a private export may be.
    write(os.path.join(home, "Exports", "export.md"), "old export " * 300, age=5000)
    os.chmod(os.path.join(home, "Exports", "export.md"), 0o600)
    os.makedirs(os.path.join(home, "tmp"))
    if FIXTURES:
        os.makedirs(os.path.join(home, "picked"))
        shutil.copyfile(os.path.join(FIXTURES, "onenote", SECTION), os.path.join(home, "picked", SECTION))
    invoke(home, "save_reminders", {"expectedRevision": 0, "reminders": [], "settings": [True]})
    invoke(home, "backup_notes_now", {"today": "2024-05-01"})
    for timestamp in (1704070800000, 1704243600000):
        invoke(home, "create_backup", {"notePath": os.path.join(n, "NB", "a.md"),
                                       "backupDir": os.path.join(n, ".backups"), "timestamp": timestamp, "prefix": "a"})
    # A note and an image that came after the backup day, so that a new day copies as well as links.
    write(os.path.join(n, "NB", "S", "b.md"), "newer b " * 300, age=100)
    write(os.path.join(n, ".assets", "00112233445566778899.png"), b"\x89PNG newer image" * 300, age=100)


def many_reminders(count):
    return [{"id": f"reminder-{100000 + i}", "title": f"Water the plants {i}", "description": "d" * 400,
             "dueDate": "2024-05-02", "status": "pending", "createdAt": 1700000000000 + i,
             "updatedAt": 1700000000000 + i, "history": []} for i in range(count)]


def operations(home):
    n = notes(home)
    a = os.path.join(n, "NB", "a.md")
    version = os.path.join(n, ".backups", "a-2024-01-01.backup")
    return [
        ("note save", "save_note", {"path": a, "content": "new a " * 700}),
        ("settings", "save_settings_file", {"content": '{"theme":"new"}'}),
        ("library", "save_library_index", {"content": '{"notes":["new","more"]}'}),
        ("reminders", "save_reminders", {"expectedRevision": 1, "reminders": [], "settings": [False]}),
        # Large enough to go to the disk in pieces while it is encoded.
        ("many reminders", "save_reminders", {"expectedRevision": 1, "reminders": many_reminders(3000),
                                              "settings": [True]}),
        ("move", "move_note_paths", {"moves": [{"from": "NB/S/b.md", "to": "NB/T/b.md"}]}),
        ("delete", "delete_note", {"path": os.path.join(n, "NB", "S", "b.md")}),
        ("daily backup", "backup_notes_now", {"today": DAY}),
        ("restore missing", "restore_missing_from_backup",
         {"name": "2024-05-01", "notes": [{"target": "NB/gone.md", "sources": ["NB/S/b.md"]}]}),
        ("version copy", "create_backup", {"notePath": a, "backupDir": os.path.join(n, ".backups"),
                                           "timestamp": 1704157200000, "prefix": "a"}),
        ("restore version", "restore_backup", {"backupPath": version, "notePath": a}),
        ("rename versions", "rename_backups", {"backupDir": os.path.join(n, ".backups"), "oldPrefix": "a",
                                               "newPrefix": "renamed"}),
        ("image asset", "save_image_asset", {"fileName": "fedcba9876543210fedc.png", "bytes": list(b"\x89PNG\r\n\x1a\n") + list(range(256)) * 40}),
    ] + ([("onenote conversion", "convert_onenote", {"inputPath": os.path.join(home, "picked", SECTION)})]
         if FIXTURES else []) + ([("save as", "write_text_file", {"path": os.path.join(home, "Exports", "export.md"),
                                                                  "text": "new export " * 900})]
                                 if SAVE_AS else [])


def snapshot(home):
    """Every file below `home` (links as their target text), except our temporaries and lock files."""
    out = {}
    for root, dirs, files in os.walk(home):
        for name in files + [d for d in dirs if os.path.islink(os.path.join(root, d))]:
            path = os.path.join(root, name)
            rel = os.path.relpath(path, home)
            if TEMPORARY.match(name) or name in (".lock", "reminders.json.lock", ".instance.lock"):
                continue
            if rel.startswith(os.path.join("tmp", CONVERSION)):
                continue
            if os.path.islink(path):
                out[rel] = ("link", os.readlink(path))
            else:
                with open(path, "rb") as f:
                    out[rel] = f.read()
    return out


def same_summary(a, b):
    """Two backup summaries of one day that differ at most in the time they were made."""
    try:
        a, b = json.loads(a), json.loads(b)
    except ValueError:
        return False
    return {**a, "savedAt": 0} == {**b, "savedAt": 0}


def broken_invariants(old, new, now):
    """What `now` (after a kill) holds that no crash may leave."""
    problems = []
    backups = os.path.join("data", "Tovrin", "Backups")
    complete_days = {p.split(os.sep)[3] for p in now if p.startswith(backups) and p.endswith(os.sep + "backup.json")}
    for path, data in now.items():
        allowed = [v for v in (old.get(path), new.get(path)) if v is not None]
        if not allowed:
            ours = path.startswith(os.path.join("Documents", "Tovrin") + os.sep) or path.startswith(
                os.path.join("data", "Tovrin") + os.sep)
            if not ours:
                problems.append(f"{path}: appeared outside our folders")
            continue
        if data not in allowed and not any(same_summary(data, v) for v in allowed if path.endswith("backup.json")):
            problems.append(f"{path}: neither its old nor its new content")
        if path.endswith(".json") and isinstance(data, bytes):
            try:
                json.loads(data)
            except ValueError:
                problems.append(f"{path}: not JSON")
    for day in complete_days:
        prefix = os.path.join(backups, day) + os.sep
        expected = {p for p in (new if any(p.startswith(prefix) for p in new) else old) if p.startswith(prefix)}
        missing = expected - set(now)
        if missing:
            problems.append(f"backup day {day} has a summary but lacks {sorted(missing)}")
    for path in old:
        if path not in now and path in new:
            problems.append(f"{path}: gone, though it stays after the command")
    return problems


class Started:
    """tovrin-invoke on one home, past its start-up and waiting for its command, so that what a
    tracer attached now sees is the command's work alone."""

    def __init__(self, home, program=None):
        self.proc = subprocess.Popen([program] if program else [INVOKE, "--script", "/dev/stdin"], stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env_for(home), text=True)
        self.ask("data_folder", {})

    def send(self, command, args):
        self.proc.stdin.write(f"{command} {json.dumps(args)}\n")
        self.proc.stdin.flush()

    def ask(self, command, args):
        self.send(command, args)
        return self.proc.stdout.readline()

    def traced_by(self, strace_args, log):
        """Attaches strace to every thread and waits until each one is traced."""
        tracer = subprocess.Popen(["strace", "-f", "-qq", "-o", log, *strace_args, "-p", str(self.proc.pid)],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        task = f"/proc/{self.proc.pid}/task"

        def all_traced():
            for tid in os.listdir(task):
                with open(os.path.join(task, tid, "status")) as f:
                    if "TracerPid:\t0\n" in f.read():
                        return False
            return True
        deadline = time.monotonic() + 60
        while not all_traced():
            if time.monotonic() > deadline or tracer.poll() is not None:
                raise RuntimeError("strace did not attach")
            time.sleep(0.01)
        return tracer

    def finish(self, tracer):
        """Ends the script and the tracer; answers the command's answer line ("" when killed)."""
        answer = self.proc.stdout.readline()
        try:
            self.proc.stdin.close()
        except BrokenPipeError:
            pass
        self.proc.wait()
        tracer.wait()
        return answer


LINE = re.compile(r"^(\d+)\s+(?:<\.\.\. )?(\w+)(\(| resumed>)(.*)$")


def file_events(log):
    """The file-changing calls of a strace log as (name, n): the n-th call of that name by its
    thread, the count strace's fault injection uses. Read-only opens and the answer written to
    standard output count towards n but are no file change."""
    events, counts = [], {}
    with open(log) as f:
        for line in f:
            m = LINE.match(line)
            if not m or m.group(3) != "(":
                continue
            tid, name, rest = m.group(1), m.group(2), m.group(4)
            counts[(tid, name)] = counts.get((tid, name), 0) + 1
            if name in ("open", "openat") and not re.search(r"O_WRONLY|O_RDWR|O_CREAT", rest):
                continue
            if name in ("write", "writev") and re.match(r"1,", rest):
                continue
            events.append((name, counts[(tid, name)]))
    return events


def landed_at(reached, events, call):
    """Whether a killed run made `call` having made only calls the traced run made. A command whose
    work runs on several threads (the conversion removes each section's files beside the next
    section's reading) makes them in another order from run to run."""
    return call in reached and not collections.Counter(reached) - collections.Counter(events)


def temporaries(home):
    """Our temporary files, and the conversion folders in the temporary folder."""
    out = []
    for root, _, files in os.walk(home):
        out += [os.path.join(root, name) for name in files if TEMPORARY.match(name)]
    tmp = os.path.join(home, "tmp")
    if os.path.isdir(tmp):
        out += [os.path.join(tmp, name) for name in os.listdir(tmp) if name.startswith(CONVERSION)]
    return out


def age(paths, seconds):
    for path in paths:
        t = time.time() - seconds
        os.utime(path, (t, t), follow_symlinks=False)


def main():
    if shutil.which("strace") is None:
        print("strace is not installed: crash injection skipped")
        return 77
    probe = subprocess.run(["strace", "-qq", "-o", "/dev/null", "true"], capture_output=True)
    if probe.returncode != 0:
        print("strace cannot trace here (ptrace refused): crash injection skipped")
        return 77
    work = tempfile.mkdtemp(prefix="tovrin-crash-")
    broken = 0
    points = {}
    trace = "trace=" + ",".join(sorted(WRITE_CALLS))
    try:
        base = os.path.join(work, "base")
        os.makedirs(base)
        prepare(base)
        old = snapshot(base)

        def base_temporaries(home):
            return {os.path.join(home, os.path.relpath(t, base)) for t in temporaries(base)}

        def fresh(name):
            home = os.path.join(work, name)
            shutil.rmtree(home, ignore_errors=True)
            shutil.copytree(base, home, symlinks=True)
            return home

        for label, _, _ in operations(base):
            done = fresh("done")
            program = PROGRAMS.get(label)
            r = invoke(done, *dict((key, (c, a)) for key, c, a in operations(done))[label], check=False, program=program)
            if r.returncode != 0:
                print(f"{label}: the command itself fails: {r.stderr.strip()}")
                broken += 1
                continue
            new = snapshot(done)
            stale = os.path.join(notes(done), "NB", ".a.md.1-1-1765000000000000000.save.tmp")
            if label == "note save" and os.path.exists(stale):
                print(f"{label}: a day-old temporary file stays in the folder it wrote")
                broken += 1

            # The crash points: the command's own file-changing calls, traced in a home of the
            # same paths as the runs that are killed.
            traced = fresh("run")
            command, args = dict((key, (c, a)) for key, c, a in operations(traced))[label]
            session = Started(traced, program)
            tracer = session.traced_by(["-e", trace], os.path.join(work, "log"))
            session.send(command, args)
            session.finish(tracer)
            events = file_events(os.path.join(work, "log"))
            points[label] = len(events)

            for k, (name, nth) in enumerate(events):
                run = fresh("run")
                session = Started(run, program)
                log = os.path.join(work, "killed")
                tracer = session.traced_by(["-e", trace, "-e", f"inject={name}:signal=KILL:when={nth}"], log)
                session.send(command, args)
                answer = session.finish(tracer)
                where = f"{label}, killed at {name} #{nth}"
                reached = file_events(log)
                if answer or session.proc.returncode != -9 or not landed_at(reached, events, (name, nth)):
                    broken += 1
                    print(f"{where}: the kill did not land at that call of the command "
                          f"(answer {answer.strip()!r}, exit {session.proc.returncode}, "
                          f"{len(reached)} of its calls made: {reached}, where the traced run made "
                          f"{events[:k + 1]})")
                    continue
                problems = broken_invariants(rebase(old, base, run), rebase(new, done, run), snapshot(run))
                # A day the kill left without its summary is no backup to offer.
                if label == "daily backup":
                    listed = json.loads(invoke(run, "list_note_backups", {}).stdout)
                    summary = os.path.join(run, "data", "Tovrin", "Backups", DAY, "backup.json")
                    if any(day["name"] == DAY for day in listed) and not os.path.exists(summary):
                        problems.append(f"the unfinished day {DAY} is listed as a backup")
                # The next start (a command of no file work) sweeps what the kill left, young as
                # it is; then run again, as the user would: it succeeds (or finds its work already
                # done).
                invoke(run, "data_folder", {})
                left = [os.path.relpath(t, run) for t in set(temporaries(run)) - base_temporaries(run)
                        if not t.startswith(os.path.join(run, "tmp", CONVERSION))]
                if left:
                    problems.append(f"temporary files stay after the next start: {left}")
                before = [t for t in set(temporaries(run)) - base_temporaries(run)]
                age(before, 2 * 86400)
                again = invoke(run, command, args, check=False, program=program)
                if again.returncode != 0 and snapshot(run) != rebase(new, done, run):
                    problems.append(f"run again, it fails: {again.stderr.strip()}")
                left = [os.path.relpath(t, run) for t in set(temporaries(run)) - base_temporaries(run)]
                if left:
                    problems.append(f"temporary files stay after it ran again: {left}")
                problems += broken_invariants(rebase(old, base, run), rebase(new, done, run), snapshot(run))
                if label == "save as":
                    mode = os.stat(os.path.join(run, "Exports", "export.md")).st_mode & 0o777
                    if mode != 0o600:
                        problems.append(f"Exports/export.md: its rights became {oct(mode)}, not the file's own")
                if problems:
                    broken += 1
                    print(f"{where}: " + "; ".join(problems))
        for label, count in points.items():
            print(f"{label}: {count} crash points")
        print(f"{sum(points.values())} crash points over {len(operations(base))} operations, every kill inside its "
              f"operation unless reported above, {broken} broken invariants")
        # Every operation is reached; a delete is one unlink, so one crash point is its whole work.
        unreached = [label for label, _, _ in operations(base) if not points.get(label)]
        if unreached:
            print(f"operations no kill reached: {unreached}")
        return 1 if broken or unreached else 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


def rebase(snap, src, dst):
    """A snapshot taken in home `src` as it reads in home `dst`: absolute paths inside it moved."""
    out = {}
    for k, v in snap.items():
        if isinstance(v, bytes) and src.encode() in v:
            v = v.replace(src.encode(), dst.encode())
        out[k] = v
    return out


if __name__ == "__main__":
    sys.exit(main())
