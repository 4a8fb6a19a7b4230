"""The X CLIPBOARD as other programs fill and read it, for the window suites.

`offer` makes another program the clipboard's owner, offering exactly the targets given: one target
through xclip (what terminals and scripts put there), several through a small GTK owner of its own
(run as `python3 real_clipboard.py TARGET=FILE...`), as browsers and office programs offer text and
HTML together. `contents` and `targets` read the clipboard as another program would, with xclip."""
import os
import subprocess
import sys
import tempfile

from support import harness


def _run(env, *args, stdin=None, timeout=10):
    return subprocess.run(["xclip", "-selection", "clipboard", *args], env=env, input=stdin,
                          capture_output=True, timeout=timeout)


def targets(env):
    """The targets the clipboard's owner offers now (empty when it has none)."""
    result = _run(env, "-o", "-t", "TARGETS")
    return result.stdout.decode("utf-8", "replace").split() if result.returncode == 0 else []


def contents(env, target):
    """What the owner gives for `target`, as bytes, or None when it gives nothing."""
    # A text of tens of megabytes takes a while on a busy machine.
    result = _run(env, "-o", "-t", target, timeout=120)
    return result.stdout if result.returncode == 0 else None


class Owner:
    """Another program holding the clipboard until `close` (or another owner takes it)."""

    def __init__(self, process, folder):
        self.process = process
        self.folder = folder

    def close(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait(10)
        for name in os.listdir(self.folder):
            os.remove(os.path.join(self.folder, name))
        os.rmdir(self.folder)

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.close()


def offer(env, offered, strict=False, timeout=15):
    """Makes another program the clipboard's owner, offering `offered` ({target: bytes or str}) and
    nothing else; returns once the clipboard answers with those targets. xclip gives its data for
    whatever target it is asked for; a strict owner (the GTK one) refuses all but those offered."""
    folder = tempfile.mkdtemp(prefix="tovrin-clip-")
    files = {}
    for index, (target, data) in enumerate(offered.items()):
        files[target] = os.path.join(folder, str(index))
        with open(files[target], "wb") as f:
            f.write(data.encode("utf-8") if isinstance(data, str) else data)
    if len(files) == 1 and not strict:
        ((target, path),) = files.items()
        # -quiet keeps xclip in the foreground, serving until it is ended or loses the clipboard.
        command = ["xclip", "-quiet", "-selection", "clipboard", "-t", target, "-i", path]
    else:
        command = ["/usr/bin/python3", os.path.abspath(__file__), *(f"{t}={p}" for t, p in files.items())]
    process = subprocess.Popen(command, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    owner = Owner(process, folder)
    # The owner before may offer the same targets: ours is in place once the clipboard gives our bytes.
    target, data = next(iter(offered.items()))
    expected = data.encode("utf-8") if isinstance(data, str) else data

    def settled():
        # An owner that has ended will offer nothing: asked no further.
        return process.poll() is not None or (set(files) <= set(targets(env)) and contents(env, target) == expected)
    if harness.wait_until(settled, timeout, 0.05) and process.poll() is None:
        return owner
    owner.close()
    raise RuntimeError(f"the clipboard did not come to offer {sorted(files)}")


def _serve(pairs):
    """The GTK owner: offers each TARGET=FILE pair's bytes until another owner takes the clipboard."""
    import gi
    gi.require_version("Gtk", "3.0")
    gi.require_version("Gdk", "3.0")
    from gi.repository import Gdk, Gtk

    offered = []
    for pair in pairs:
        target, path = pair.split("=", 1)
        with open(path, "rb") as f:
            offered.append((target, f.read()))
    # The selection calls of GTK, not gtk_clipboard_set_with_data, which has no Python binding.
    owner = Gtk.Invisible()
    clipboard = Gdk.SELECTION_CLIPBOARD
    for index, (target, _) in enumerate(offered):
        Gtk.selection_add_target(owner, clipboard, Gdk.Atom.intern(target, False), index)

    def provide(_owner, selection, info, _time):
        target, data = offered[info]
        selection.set(Gdk.Atom.intern(target, False), 8, data)

    owner.connect("selection-get", provide)
    owner.connect("selection-clear-event", lambda *_: Gtk.main_quit())
    if not Gtk.selection_owner_set(owner, clipboard, Gdk.CURRENT_TIME):
        sys.exit(1)
    Gtk.main()


if __name__ == "__main__":
    _serve(sys.argv[1:])
