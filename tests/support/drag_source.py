"""A drag from another program, as a file manager or a browser starts one, for the window suites.

Run as a program (`/usr/bin/python3 drag_source.py X Y URI...`), it shows a small window at the
top-left of the screen that offers the URIs through GTK's standard URI targets ("text/uri-list";
with --text also as text, as browsers offer a link), and drives the pointer with xdotool (XTest):
press on its window, move in steps to X, Y, and stay there. It then says on its standard output
"over accepted" once the target has answered that it takes the drop, or "over refused" when no
answer came (a person sees the cursor refuse and lets go anyway), waits for a line on its
standard input (the suite looks at the screen meanwhile), releases the button, and says
"dropped" or "refused" with how the drag ended. `DragSource` below runs it from a suite."""
import os
import subprocess
import sys
import threading
import time

SOURCE = (10, 10, 64, 64)  # x, y, width, height of the source window
HOLD_SECONDS = 20  # how long the pointer stays over a target that has not answered


def xdotool(*args):
    subprocess.run(["xdotool", *map(str, args)], check=True, timeout=10)


class DragSource:
    """The program above, started from a suite; `over()` is its first answer, `drop()` its last."""

    def __init__(self, env, x, y, uris, text=False):
        here = os.path.dirname(os.path.abspath(__file__))
        self.process = subprocess.Popen(
            ["/usr/bin/python3", os.path.join(here, "drag_source.py"), *(["--text"] if text else []), str(x), str(y),
             *uris], env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)

    def over(self):
        """"accepted" or "refused": what the target answered while the pointer is over it."""
        return self._answer("over")

    def drop(self):
        """Lets go; "dropped" when the target took the drop, else "refused"."""
        self.process.stdin.write("drop\n")
        self.process.stdin.flush()
        answer = self._answer("")
        self.process.wait(30)
        return answer

    def _answer(self, prefix):
        line = self.process.stdout.readline().strip()
        if not line.startswith(prefix):
            self.process.kill()
            raise AssertionError(f"the drag source said {line!r}: {self.process.stderr.read()}")
        return line[len(prefix):].strip()

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait(10)
        for stream in (self.process.stdin, self.process.stdout, self.process.stderr):
            try:
                stream.close()
            except OSError:  # the pipe was already broken
                pass


def main(argv):
    import gi
    gi.require_version("Gtk", "3.0")
    gi.require_version("Gdk", "3.0")
    from gi.repository import Gdk, GLib, Gtk

    text = argv[:1] == ["--text"]
    if text:
        argv = argv[1:]
    target_x, target_y, uris = int(argv[0]), int(argv[1]), argv[2:]
    state = {"context": None, "result": None}

    window = Gtk.Window(type=Gtk.WindowType.POPUP)
    window.move(SOURCE[0], SOURCE[1])
    window.set_default_size(SOURCE[2], SOURCE[3])
    source = Gtk.EventBox()
    source.add(Gtk.Label(label="drag"))
    window.add(source)
    source.drag_source_set(Gdk.ModifierType.BUTTON1_MASK, [], Gdk.DragAction.COPY | Gdk.DragAction.LINK)
    source.drag_source_add_uri_targets()
    if text:
        source.drag_source_add_text_targets()

    def provide(_widget, _context, data, info, _time):
        if data.get_target().name() == "text/uri-list":
            data.set_uris(uris)
        else:
            data.set_text("\n".join(uris), -1)

    def begin(_widget, context):
        state["context"] = context

    def end(_widget, _context):
        state["result"] = state["result"] or "dropped"
        Gtk.main_quit()

    def failed(_widget, _context, _result):
        state["result"] = "refused"
        return False

    source.connect("drag-data-get", provide)
    source.connect("drag-begin", begin)
    source.connect("drag-end", end)
    source.connect("drag-failed", failed)

    def accepted():
        context = state["context"]
        return bool(context and context.get_selected_action())

    def wait_for(predicate, seconds):
        # The answers come through this process's main loop, which runs while the pointer moves.
        deadline = time.time() + seconds
        while time.time() < deadline and not predicate():
            time.sleep(0.02)
        return predicate()

    def hand():
        start_x, start_y = SOURCE[0] + SOURCE[2] // 2, SOURCE[1] + SOURCE[3] // 2
        xdotool("mousemove", start_x, start_y)
        xdotool("mousedown", 1)
        steps = 20
        for step in range(1, steps + 1):
            xdotool("mousemove", start_x + (target_x - start_x) * step // steps,
                    start_y + (target_y - start_y) * step // steps)
            time.sleep(0.02)
            if step == 2 and not wait_for(lambda: state["context"] is not None, 10):
                print("no drag began", file=sys.stderr)
                break
        # Still, at the target: the page answers each position from its own process.
        print("over", "accepted" if wait_for(accepted, HOLD_SECONDS) else "refused", flush=True)
        sys.stdin.readline()
        xdotool("mouseup", 1)

    def start(*_):
        threading.Thread(target=hand, daemon=True).start()
        return False

    window.connect("map-event", start)
    window.show_all()
    GLib.timeout_add_seconds(120, Gtk.main_quit)
    Gtk.main()
    print(state["result"] or "refused", flush=True)


if __name__ == "__main__":
    main(sys.argv[1:])
