"""Two notes of about 1 MB each open in tabs: the time from a click on the other tab to its text
shown in a ready editor (median of 10 switches), against the editor's own open time for the same
text in the editor sandbox (median of 5). Goal: switching under twice the open time."""
import sys

from support import harness
from editor_sandbox import HELPERS, open_sandbox
from support.harness import run_async

NOTE_BYTES = 1_000_000


def editor_open_time(driver):
    open_sandbox(driver)
    result = run_async(driver, HELPERS + """
        let blocks = 2000;
        let html = checks.bigNote(blocks);
        blocks = Math.round(blocks * args[0] / html.length);
        html = checks.bigNote(blocks);
        const times = [];
        for (let run = 0; run < 5; run++) {
          host.replaceChildren();
          const place = document.createElement('div');
          host.append(place);
          const t = performance.now();
          const editor = await checks.mount(place, {text: html});
          await frame();
          times.push(performance.now() - t);
          editor.destroy();
        }
        host.remove();
        return {html, open: median(times)};""", NOTE_BYTES)
    if "ok" not in result:
        raise RuntimeError(f"the editor sandbox failed: {result}")
    return result["ok"]["html"], result["ok"]["open"]


def switch_time(driver, html):
    driver.get(harness.APP_URL)
    harness.wait_for_mount(driver)
    result = run_async(driver, """
        const data = await window.__tovrinDataReady;
        const s = data.state();
        const notebook = s.notebooks[0];
        const section = notebook.folders[0];
        const ids = [];
        for (const first of ['First', 'Second']) {
          const note = await data.createNote(notebook.id, section.id);
          await data.updateNoteContent(note.id, `<p>${first}</p>` + args[0]);
          ids.push(note.id);
        }
        const tabs = ids.map((noteId, i) => ({id: `bench-${i}`, noteId, notebookId: notebook.id, folderId: section.id, preview: false, isDirty: false}));
        data.update({editorTabs: [...data.state().editorTabs, ...tabs], activeTabId: tabs[0].id, activeNoteId: ids[0]});
        const frame = () => new Promise(r => requestAnimationFrame(() => r()));
        const shown = async (noteId) => {
          for (;;) {
            const body = document.querySelector(`.editor-frame[data-note-id="${noteId}"] .note-body[data-ready="true"]`);
            if (body && body.offsetParent !== null) return;
            await new Promise(r => setTimeout(r, 1));
          }
        };
        await shown(ids[0]);
        await new Promise(r => setTimeout(r, 500));
        const times = [];
        for (let i = 0; i < 11; i++) {
          const target = ids[(i + 1) % 2];
          const t = performance.now();
          document.querySelector(`.tab[data-tab-note="${target}"]`).click();
          await shown(target);
          await frame();
          if (i > 0) times.push(performance.now() - t);  // the first switch opens the second note
          await new Promise(r => setTimeout(r, 200));
        }
        times.sort((a, b) => a - b);
        return {median: times[times.length >> 1], first: times[0], last: times[times.length - 1]};""", html)
    if "ok" not in result:
        raise RuntimeError(f"switching failed: {result}")
    return result["ok"]


def main():
    harness.start_display()
    home = harness.ScratchHome()
    driver = harness.start_app(home)
    try:
        driver.set_script_timeout(300)
        html, open_ms = editor_open_time(driver)
        switch = switch_time(driver, html)
    finally:
        harness.quit_app(driver)
        home.remove()
        harness.stop_display()
    ratio = switch["median"] / open_ms
    print(f"note of {len(html) / 1e6:.2f} MB: editor opens it in {open_ms:.0f} ms; switching tabs takes {switch['median']:.0f} ms "
          f"(median of 10, {switch['first']:.0f} to {switch['last']:.0f} ms)")
    ok = ratio < 2
    print(f"switching / opening: {ratio:.2f} (goal under 2) {'ok' if ok else 'MISSED'}")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
