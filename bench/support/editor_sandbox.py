"""The editor sandbox page as the editor benchmarks use it: opening it, and the helpers
their in-page scripts begin with."""
from support import harness

# Put at the start of an in-page script: waits for the sandbox's checks and defines `checks`,
# `frame()` (resolves at the next animation frame), `median(xs)`, `host` (an empty box 720 px wide
# at the page's top left), `openPlain(html)` (a plain contenteditable holding `html`, laid out in
# `host`; answers it and the milliseconds that took) and `typeAtEnd(element, last)` (brings `last`
# into view, as a person types where they look, puts the caret at its end inside `element`, waits
# two frames, types one character; milliseconds from the input to the next frame).
HELPERS = """
    while (!window.__blockeditorChecks) await new Promise(r => setTimeout(r, 50));
    const checks = window.__blockeditorChecks;
    const frame = () => new Promise(r => requestAnimationFrame(() => r()));
    const median = xs => xs.sort((a, b) => a - b)[xs.length >> 1];
    const host = document.createElement('div');
    host.style.cssText = 'position:absolute;left:0;top:0;width:720px';
    document.body.append(host);
    const openPlain = html => {
      const t = performance.now();
      const plain = document.createElement('div');
      plain.contentEditable = 'true';
      plain.innerHTML = html;
      host.append(plain);
      void plain.offsetHeight;
      return [plain, performance.now() - t];
    };
    const typeAtEnd = async (element, last) => {
      const range = document.createRange();
      range.selectNodeContents(last);
      range.collapse(false);
      element.focus();
      last.scrollIntoView({block: 'center'});
      getSelection().removeAllRanges();
      getSelection().addRange(range);
      // A long note draws what the view comes near on the frame after it moves.
      await frame();
      await frame();
      const t = performance.now();
      document.execCommand('insertText', false, 'x');
      await frame();
      return performance.now() - t;
    };
"""


def open_sandbox(driver):
    """Loads the editor sandbox afresh in the application's window."""
    driver.get(harness.SANDBOX_URL)
