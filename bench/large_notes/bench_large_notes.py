"""Large notes and first paint, each figure printed with its goal as a ratio within this run."""
import os
import statistics
import subprocess
import sys
import time

from support import harness
from editor_sandbox import HELPERS, open_sandbox
from support.harness import run_async
from bench_startup import descendants, one_plain_start, pixel, window_geometry
from plain_lines import plain_lines
from x_paste import x_paste

GOALS = []
PAINT_RUNS = 7
BARE_COLOUR = (42, 110, 63)  # the bare page's background (#2a6e3f)


def report(name, value, goal, detail=""):
    ok = value <= goal
    GOALS.append(ok)
    print(f"  {name}: {value:.2f}{' (' + detail + ')' if detail else ''} (goal at most {goal}) {'ok' if ok else 'MISSED'}")


# Makes a note in the page (window.__benchNote): a generated note of `blocks` blocks, else one of
# about `bytes` made of copies of a generated note of 1,000 blocks, their ids made unique, so that
# making it takes no more memory than the text itself.
GENERATE = """
    const [bytes, blocks] = arguments;""" + HELPERS + """
    if (blocks) return (window.__benchNote = checks.bigNote(blocks)).length;
    const unit = checks.bigNote(1000);
    const ids = [...unit.matchAll(/data-pemro-block-id="(\\d+)"/g)].map(m => Number(m[1]));
    const step = Math.max(...ids) + 1;
    const parts = [];
    for (let k = 0; k < Math.max(1, Math.round(bytes / unit.length)); k++)
      parts.push(unit.replace(/data-pemro-block-id="(\\d+)"/g, (_, id) => `data-pemro-block-id="${k * step + Number(id)}"`));
    window.__benchNote = parts.join('');
    return window.__benchNote.length;"""

# Opens the note made by GENERATE in the sandbox `runs` times: innerHTML of a plain contenteditable,
# the editor's first screen and whole note (each with the layout done), a keystroke at the end, and
# STEADY_KEYS more typed there one a frame, as typing goes on once the opening's work is over.
STEADY_KEYS = 12
MEASURE = """
    const [runs, keep, drawnWhole] = arguments;""" + HELPERS + """
    const html = window.__benchNote;
    window.__benchNote = null;
    const inner = [], first = [], whole = [], plainKey = [], editorKey = [], steadyKey = [], enterKey = [];
    for (let run = 0; run < runs; run++) {
      host.replaceChildren();
      if (!keep) {
        const [plain, ms] = openPlain(html);
        inner.push(ms);
        plainKey.push(await typeAtEnd(plain, plain.lastElementChild));
        host.replaceChildren();
        await frame();
      }
      const place = document.createElement('div');
      host.append(place);
      const t = performance.now();
      // Mounted as the application mounts a note.
      const editor = await checks.mount(place, {text: html, largestEditable: checks.largestEditable,
                                                windowedBlocks: drawnWhole ? Infinity : checks.windowedBlocks});
      void place.offsetHeight;
      first.push(performance.now() - t);
      // A long note is whole once the rest is read; from there its blocks are drawn as the view nears them.
      await editor.whenWhole();
      void place.offsetHeight;
      whole.push(performance.now() - t);
      editor.focus();
      const view = place.querySelector('.be-editor');
      // Typed into the last block drawn: a long note draws only what is near the view.
      editorKey.push(await typeAtEnd(view, [...view.querySelectorAll(':scope > :not(.be-undrawn)')].pop()));
      const steady = [];
      for (let k = 0; k < """ + str(STEADY_KEYS) + """; k++) {
        await frame();
        const t = performance.now();
        document.execCommand('insertText', false, 'x');
        await frame();
        steady.push(performance.now() - t);
      }
      steadyKey.push(median(steady));
      // Enter at the note's first line, one a frame, with the whole note after it.
      editor.setCaret({line: 1});
      const enter = [];
      for (let k = 0; k < """ + str(STEADY_KEYS) + """; k++) {
        await frame();
        const t = performance.now();
        view.dispatchEvent(new KeyboardEvent('keydown', {key: 'Enter', bubbles: true, cancelable: true}));
        await frame();
        enter.push(performance.now() - t);
      }
      enterKey.push(median(enter));
      if (keep && run === runs - 1) { window.__keptEditor = editor; break; }
      editor.destroy();
      await frame();
    }
    if (!keep) host.remove();
    return {largest: checks.largestEditable, editable: checks.editingSize(html) <= checks.largestEditable,
            runs: first.length, bytes: html.length, inner: inner.length ? median(inner) : 0, first: median(first),
            whole: median(whole), plainKey: plainKey.length ? median(plainKey) : 0, editorKey: median(editorKey),
            steadyKey: median(steadyKey), enterKey: median(enterKey)};"""


# Plain text of about `bytes` (window.__benchText): numbered lines of prose, about 90 bytes each, as
# a log or a long text copied from another program.
GENERATE_TEXT = """
    const [bytes] = arguments;
    const words = 'the quick brown fox jumps over a lazy dog while seven keen writers note each turn'.split(' ');
    const lines = [];
    for (let size = 0, i = 0; size < bytes; i++) {
      const line = `${i + 1}: ` + Array.from({length: 14}, (_, k) => words[(i * 7 + k * 3) % words.length]).join(' ');
      lines.push(line);
      size += line.length + 1;
    }
    window.__benchText = lines.join('\\n');
    return window.__benchText.length;"""

# The text made by GENERATE_TEXT, opened as the note a file of it becomes and pasted into an empty
# note through the editor's paste (as the shell hands it a clipboard read); for each, the
# milliseconds until the note is editable with the text whole, and a keystroke at the end after.
PASTE = """
    const [runs] = arguments;""" + HELPERS + """
    const text = window.__benchText;
    const opened = [], pasted = [], openedKey = [], pastedKey = [];
    let lines = 0;
    const keyAfter = async editor => {
      editor.focus();
      const view = host.querySelector('.be-editor');
      return typeAtEnd(view, [...view.querySelectorAll(':scope > :not(.be-undrawn)')].pop());
    };
    const mount = async html => {
      host.replaceChildren();
      const place = document.createElement('div');
      host.append(place);
      return [place, await checks.mount(place, {text: html, largestEditable: checks.largestEditable,
                                                windowedBlocks: checks.windowedBlocks})];
    };
    // What a file of the text holds once it is a note.
    const html = checks.convertText(text);
    for (let run = 0; run < runs; run++) {
      let t = performance.now();
      let [place, editor] = await mount(html);
      await editor.whenWhole();
      void place.offsetHeight;
      opened.push(performance.now() - t);
      openedKey.push(await keyAfter(editor));
      editor.destroy();
      await frame();
      [place, editor] = await mount('');
      await frame();
      editor.focus();
      t = performance.now();
      await editor.pasteLater(Promise.resolve({html: '', text}));
      await editor.whenWhole();
      void place.offsetHeight;
      pasted.push(performance.now() - t);
      pastedKey.push(await keyAfter(editor));
      lines = editor.lines().length;
      editor.destroy();
      await frame();
    }
    return {bytes: text.length, lines, sent: text.split('\\n').length, opened: median(opened),
            pasted: median(pasted), openedKey: median(openedKey), pastedKey: median(pastedKey)};"""


def paste_in_own_process(bytes_, runs):
    """PASTE of about `bytes_` of text in a web process of its own."""
    home = harness.ScratchHome()
    driver = harness.start_app(home)
    try:
        driver.set_script_timeout(900)
        open_sandbox(driver)
        made = run_async(driver, GENERATE_TEXT, bytes_)
        if "ok" not in made:
            return made
        return run_async(driver, PASTE, runs)
    finally:
        harness.quit_app(driver)
        home.remove()


def pastes():
    for bytes_, runs in ((1_000_000, 5), (10_000_000, 3)):
        result = paste_in_own_process(bytes_, runs)
        if "ok" not in result:
            print("benchmark failed:", result)
            GOALS.append(False)
            return
        r = result["ok"]
        size = f"{r['bytes'] / 1e6:.0f} MB"
        print(f"text of {r['bytes'] / 1e6:.2f} MB ({r['sent']} lines), median of {runs}: opened as a note "
              f"{r['opened']:.0f} ms, pasted {r['pasted']:.0f} ms, the note then {r['lines']} lines; keystroke after "
              f"opening {r['openedKey']:.1f} ms, after pasting {r['pastedKey']:.1f} ms")
        if r["lines"] < r["sent"]:
            print(f"the {size} paste arrived in part: {r['lines']} of {r['sent']} lines")
            GOALS.append(False)
        print(f"  {size} paste / opening the same text, until editable: {r['pasted'] / r['opened']:.2f}")
        # Typing after a paste goes at the usual speed of the note it made.
        report(f"{size} paste, keystroke after / after opening the same text",
               r["pastedKey"] / max(r["openedKey"], 0.1), 1.2)


# Saves after a pause in the note made by GENERATE: the first (the whole note written), then, once
# the editor has had `settleMs` to itself, `runs` times a key typed at the end and the note's text
# handed over as after a pause in the typing (the editor's pending change flushed); and for the split,
# the milliseconds of the text's JSON for the command channel, made twice (the first reads the text
# as the writer joined it).
SAVE = """
    const [runs, settleMs] = arguments;""" + HELPERS + """
    const html = window.__benchNote;
    window.__benchNote = null;
    const place = document.createElement('div');
    host.append(place);
    let saved = '';
    const editor = await checks.mount(place, {text: html, largestEditable: checks.largestEditable,
                                              windowedBlocks: checks.windowedBlocks, onChange: text => { saved = text; }});
    await editor.whenWhole();
    // The first save's text: the whole note written.
    let t = performance.now();
    editor.getText();
    const first = performance.now() - t;
    const view = place.querySelector('.be-editor');
    await typeAtEnd(view, [...view.querySelectorAll(':scope > :not(.be-undrawn)')].pop());
    await new Promise(r => setTimeout(r, settleMs));
    const saves = [], sends = [], flatSends = [];
    for (let k = 0; k < runs; k++) {
      await new Promise(r => setTimeout(r, 200));
      await frame();
      document.execCommand('insertText', false, 'y');
      await frame();
      t = performance.now();
      editor.flushChange();
      saves.push(performance.now() - t);
      t = performance.now();
      JSON.stringify({content: saved});
      sends.push(performance.now() - t);
      t = performance.now();
      JSON.stringify({content: saved});
      flatSends.push(performance.now() - t);
    }
    const typed = saved.includes('x' + 'y'.repeat(runs));
    editor.destroy();
    return {bytes: saved.length, typed, first, save: median(saves), send: median(sends), flatSend: median(flatSends)};"""

SAVE_RUNS = 15


def save_in_own_process(bytes_):
    """SAVE in a note of about `bytes_`, in a web process of its own."""
    home = harness.ScratchHome()
    driver = harness.start_app(home)
    try:
        driver.set_script_timeout(600)
        open_sandbox(driver)
        made = run_async(driver, GENERATE, bytes_, 0)
        if "ok" not in made:
            return made
        return run_async(driver, SAVE, SAVE_RUNS, 5000)
    finally:
        harness.quit_app(driver)
        home.remove()


def saves():
    one = save_in_own_process(1_000_000)
    twenty = save_in_own_process(19_000_000)
    if "ok" not in one or "ok" not in twenty:
        print("benchmark failed:", one, twenty)
        GOALS.append(False)
        return
    one, twenty = one["ok"], twenty["ok"]
    for note in (one, twenty):
        if not note["typed"]:
            print(f"the save of the {note['bytes'] / 1e6:.0f} MB note lacks what was typed")
            GOALS.append(False)
        print(f"note of {note['bytes'] / 1e6:.2f} MB: first save {note['first']:.0f} ms; save after a pause, median of "
              f"{SAVE_RUNS}: {note['save']:.1f} ms, its text's JSON for the command channel {note['send']:.0f} ms "
              f"(again {note['flatSend']:.0f} ms)")
    # A save after typing costs the edit, not the note.
    report("save after a pause, 20 MB note / 1 MB note", twenty["save"] / max(one["save"], 0.1), 1.5)


def web_process_mb(driver, path, field):
    """The largest `field` (kB) of /proc/<pid>/`path` among the application's web processes, in MB."""
    service = driver.tovrin_service.process.pid
    found = []
    for pid, name in descendants(service).items():
        if name.startswith("WebKitWebProc"):
            with open(f"/proc/{pid}/{path}") as f:
                for line in f:
                    if line.startswith(field):
                        found.append(int(line.split()[1]) / 1024)
    return max(found) if found else float("nan")


def reset_peak(driver):
    """Starts the web processes' peak memory (VmHWM) afresh."""
    for pid, name in descendants(driver.tovrin_service.process.pid).items():
        if name.startswith("WebKitWebProc"):
            with open(f"/proc/{pid}/clear_refs", "w") as f:
                f.write("5")


def measure_in_own_process(bytes_, runs, keep, blocks=0, drawn_whole=False):
    """MEASURE in a web process of its own, with its Pss after and its peak from the note's opening
    (MB) when the editor is kept; `blocks`, when given, sets the note's length instead of `bytes_`;
    `drawn_whole` draws every block at once."""
    home = harness.ScratchHome()
    driver = harness.start_app(home)
    try:
        driver.set_script_timeout(600)
        open_sandbox(driver)
        made = run_async(driver, GENERATE, bytes_, blocks)
        if "ok" not in made:
            return made
        reset_peak(driver)
        result = run_async(driver, MEASURE, runs, keep, drawn_whole)
        if "ok" in result and keep:
            result["ok"]["pss"] = web_process_mb(driver, "smaps_rollup", "Pss:")
            result["ok"]["peak"] = web_process_mb(driver, "status", "VmHWM:")
        return result
    finally:
        harness.quit_app(driver)
        home.remove()


def large_notes():
    one = measure_in_own_process(1_000_000, 5, False)
    five = measure_in_own_process(5_000_000, 3, True)
    # The generated note comes out a few per cent longer than asked.
    twenty = measure_in_own_process(19_000_000, 3, True)
    fifty = measure_in_own_process(50_000_000, 1, True)
    if any("ok" not in note for note in (one, five, twenty, fifty)):
        print("benchmark failed:", one, five, twenty, fifty)
        GOALS.append(False)
        return
    one, five, twenty, fifty = one["ok"], five["ok"], twenty["ok"], fifty["ok"]
    print(f"note of {one['bytes'] / 1e6:.2f} MB, median of 5: innerHTML {one['inner']:.0f} ms, first screen "
          f"{one['first']:.0f} ms, whole note {one['whole']:.0f} ms; keystroke plain {one['plainKey']:.1f} ms, "
          f"editor {one['editorKey']:.1f} ms")
    report("1 MB first screen / innerHTML", one["first"] / one["inner"], 0.5)
    report("1 MB whole note usable / innerHTML", one["whole"] / one["inner"], 1.5)
    report("keystroke, editor / plain contenteditable", one["editorKey"] / max(one["plainKey"], 0.1), 1.2)
    for note in (five, twenty, fifty):
        if not note["editable"]:
            print(f"note of {note['bytes'] / 1e6:.2f} MB is above the largest editable note: read-only")
            GOALS.append(False)
        print(f"note of {note['bytes'] / 1e6:.2f} MB, median of {note['runs']}: first screen {note['first']:.0f} ms, keystroke "
              f"{note['editorKey']:.1f} ms; web process after opening it and typing: Pss {note['pss']:.0f} MB, "
              f"peak from its opening {note['peak']:.0f} MB")
    print(f"keystroke, editor: 1 MB {one['editorKey']:.1f} ms, 5 MB {five['editorKey']:.1f} ms, "
          f"20 MB {twenty['editorKey']:.1f} ms, 50 MB {fifty['editorKey']:.1f} ms; typing on (median of "
          f"{STEADY_KEYS} keys after it): 1 MB {one['steadyKey']:.1f} ms, 5 MB {five['steadyKey']:.1f} ms, "
          f"20 MB {twenty['steadyKey']:.1f} ms, 50 MB {fifty['steadyKey']:.1f} ms")
    report("20 MB first screen / 1 MB first screen", twenty["first"] / one["first"], 2)
    # A keystroke's cost must not grow with the note.
    report("keystroke, 20 MB note / 1 MB note", twenty["editorKey"] / max(one["editorKey"], 0.1), 1.5)
    # The first key comes while the collector may still be clearing what the opening left.
    report("typing on, 20 MB note / 1 MB note", twenty["steadyKey"] / max(one["steadyKey"], 0.1), 1.5)
    print(f"Enter at the first line (median of {STEADY_KEYS}): 1 MB {one['enterKey']:.1f} ms, "
          f"5 MB {five['enterKey']:.1f} ms, 20 MB {twenty['enterKey']:.1f} ms, 50 MB {fifty['enterKey']:.1f} ms")
    # Enter splits a block with the rest of the note after it: its cost must not grow with the note either.
    report("Enter, 20 MB note / 1 MB note", twenty["enterKey"] / max(one["enterKey"], 0.1), 1.5)
    report("web process Pss after opening the 20 MB note and typing, GB", twenty["pss"] / 1024, 1.5)
    report("web process Pss after opening the 50 MB note and typing, GB", fifty["pss"] / 1024, 1.5)
    report("web process peak after opening the 50 MB note and typing, GB", fifty["peak"] / 1024, 1.5)
    report("50 MB / largest editable note", 50e6 / one["largest"], 1)


# Notes of a few hundred to a few thousand blocks, the lengths a note most often reaches.
MIDDLE_NOTES = (300, 1_000, 2_900)


def middle_notes():
    for blocks in MIDDLE_NOTES:
        near = measure_in_own_process(0, 5, False, blocks)
        whole = measure_in_own_process(0, 5, False, blocks, drawn_whole=True)
        if "ok" not in near or "ok" not in whole:
            print("benchmark failed:", near, whole)
            GOALS.append(False)
            return
        r, w = near["ok"], whole["ok"]
        print(f"note of {blocks} blocks ({r['bytes'] / 1e3:.0f} KB), median of 5: innerHTML {r['inner']:.1f} ms, "
              f"editor usable {r['whole']:.1f} ms (drawn whole {w['whole']:.1f} ms); keystroke plain "
              f"{r['plainKey']:.1f} ms, editor {r['editorKey']:.1f} ms (drawn whole {w['editorKey']:.1f} ms)")
        report(f"{blocks}-block note, whole note usable / innerHTML", r["whole"] / r["inner"], 1.5)
        report(f"{blocks}-block note, keystroke, editor / plain contenteditable",
               r["editorKey"] / max(r["plainKey"], 0.1), 1.2)
        report(f"{blocks}-block note, keystroke, drawn near the view / drawn whole",
               r["editorKey"] / max(w["editorKey"], 0.1), 1.2)


def bare_first_paint(display, sandboxed=False):
    """Milliseconds from the fork of bare-webview to its page's colour in the middle of its window;
    `sandboxed`: its web process in WebKit's sandbox, as the application's is."""
    home = harness.ScratchHome()
    start = time.monotonic()
    bare = subprocess.Popen([os.environ["TOVRIN_BARE_WEBVIEW"], *(["--sandbox"] if sandboxed else []), "bare-webview"],
                            env=home.env(),
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        deadline = start + 20
        while time.monotonic() < deadline:
            geometry = window_geometry(display, "bare-webview")
            if geometry:
                x, y, width, height = geometry
                if pixel(display, x + width // 2, y + height // 2) == BARE_COLOUR:
                    return (time.monotonic() - start) * 1000
            time.sleep(0.003)
        return None
    finally:
        bare.terminate()
        try:
            bare.wait(10)
        except subprocess.TimeoutExpired:
            bare.kill()
        home.remove()


def first_paint(display):
    bare, sandboxed, ours = [], [], []
    for _ in range(PAINT_RUNS):
        b = bare_first_paint(display)
        s = bare_first_paint(display, sandboxed=True)
        seen, _, _ = one_plain_start(display, False)
        if b is not None:
            bare.append(b)
        if s is not None:
            sandboxed.append(s)
        if "first paint" in seen:
            ours.append(seen["first paint"])
    if not bare or not sandboxed or not ours:
        print("first paint not seen:", bare, sandboxed, ours)
        GOALS.append(False)
        return
    b, s, o = statistics.median(bare), statistics.median(sandboxed), statistics.median(ours)
    print(f"first paint from the fork, median of {PAINT_RUNS}: bare WebKitGTK window {b:.0f} ms, sandboxed "
          f"{s:.0f} ms, Tovrin {o:.0f} ms")
    report("first paint, Tovrin / bare WebKitGTK window", o / b, 1.0)
    # The application's web process runs in the sandbox, whose start the bare window is spared.
    print(f"  first paint, Tovrin / bare WebKitGTK window sandboxed: {o / s:.2f}")


def main():
    display = harness.start_display()
    try:
        # TOVRIN_BENCH_PAINT_ONLY=1 times the first paint alone, while working on the start.
        # TOVRIN_BENCH_MIDDLE_ONLY=1 measures the notes of a few thousand blocks alone,
        # TOVRIN_BENCH_PASTE_ONLY=1 the long pastes alone, TOVRIN_BENCH_LARGE_ONLY=1 the notes of 1 to 50 MB,
        # TOVRIN_BENCH_SAVE_ONLY=1 the saves alone, TOVRIN_BENCH_LINES_ONLY=1 the note of plain lines alone,
        # TOVRIN_BENCH_X_PASTE_ONLY=1 the paste through the X clipboard alone.
        if os.environ.get("TOVRIN_BENCH_MIDDLE_ONLY") == "1":
            middle_notes()
            return 0 if all(GOALS) else 1
        if os.environ.get("TOVRIN_BENCH_LARGE_ONLY") == "1":
            large_notes()
            return 0 if all(GOALS) else 1
        if os.environ.get("TOVRIN_BENCH_PASTE_ONLY") == "1":
            pastes()
            return 0 if all(GOALS) else 1
        if os.environ.get("TOVRIN_BENCH_SAVE_ONLY") == "1":
            saves()
            return 0 if all(GOALS) else 1
        if os.environ.get("TOVRIN_BENCH_LINES_ONLY") == "1":
            plain_lines(display, report, GOALS)
            return 0 if all(GOALS) else 1
        if os.environ.get("TOVRIN_BENCH_X_PASTE_ONLY") == "1":
            x_paste(display, GENERATE_TEXT, report, GOALS)
            return 0 if all(GOALS) else 1
        if os.environ.get("TOVRIN_BENCH_PAINT_ONLY") != "1":
            middle_notes()
            large_notes()
            pastes()
            x_paste(display, GENERATE_TEXT, report, GOALS)
            saves()
            plain_lines(display, report, GOALS)
        first_paint(display)
    finally:
        harness.stop_display()
    return 0 if all(GOALS) else 1


if __name__ == "__main__":
    sys.exit(main())
