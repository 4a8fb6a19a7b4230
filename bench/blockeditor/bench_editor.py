"""Measures the note editor in the real web view and prints each figure with its goal."""
import glob
import os
import sys

from support import harness
from editor_sandbox import HELPERS, open_sandbox
from support.harness import run_async

GOALS = []


def report(name, value, goal, unit=""):
    ok = value <= goal
    GOALS.append(ok)
    print(f"{name}: {value:.2f}{unit} (goal at most {goal}{unit}) {'ok' if ok else 'MISSED'}")


def main():
    wasm = glob.glob(os.path.join(harness.SOURCE_DIR, "dist/assets/blockeditor_engine_bg-*.wasm"))
    report("engine module", os.path.getsize(wasm[0]) / 1024, 400, " KB")
    harness.start_display()
    home = harness.ScratchHome()
    driver = harness.start_app(home)
    try:
        driver.set_script_timeout(120)
        open_sandbox(driver)
        result = run_async(driver, HELPERS + """
            const html = checks.bigNote(10000);
            const plainOpen = [], editorOpen = [], plainKey = [], editorKey = [], writer = [], outer = [];
            for (let run = 0; run < 5; run++) {
              host.replaceChildren();
              const [plain, ms] = openPlain(html);
              plainOpen.push(ms);
              plainKey.push(await typeAtEnd(plain, plain));

              host.replaceChildren();
              const place = document.createElement('div');
              host.append(place);
              let t = performance.now();
              const editor = await checks.mount(place, {text: html});
              void place.offsetHeight;
              editorOpen.push(performance.now() - t);
              editor.focus();
              const view = place.querySelector('.be-editor');
              editorKey.push(await typeAtEnd(view, view.lastElementChild));
              t = performance.now();
              editor.getText();
              writer.push(performance.now() - t);
              t = performance.now();
              void view.outerHTML;
              outer.push(performance.now() - t);
              editor.destroy();
            }
            host.remove();
            return {bytes: html.length, plainOpen: median(plainOpen), editorOpen: median(editorOpen),
                    plainKey: median(plainKey), editorKey: median(editorKey), writer: median(writer), outer: median(outer)};""")
        if "ok" not in result:
            print("benchmark failed:", result)
            return 1
        r = result["ok"]
        print(f"note of {r['bytes'] / 1e6:.2f} MB: innerHTML {r['plainOpen']:.1f} ms, editor {r['editorOpen']:.1f} ms; "
              f"keystroke plain {r['plainKey']:.1f} ms, editor {r['editorKey']:.1f} ms")
        report("opening the note, editor / innerHTML", r["editorOpen"] / r["plainOpen"], 3)
        report("typing at the end, editor / plain", r["editorKey"] / max(r["plainKey"], 0.1), 2)
        print(f"writer over 10,000 blocks {r['writer']:.1f} ms, outerHTML of the rendered note {r['outer']:.1f} ms")
        report("writer over 10,000 blocks / outerHTML of the same rendered note", r["writer"] / max(r["outer"], 0.1), 1.5)
    finally:
        harness.quit_app(driver)
        home.remove()
        harness.stop_display()
    return 0 if all(GOALS) else 1


if __name__ == "__main__":
    sys.exit(main())
