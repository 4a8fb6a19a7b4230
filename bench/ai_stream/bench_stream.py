"""An answer of 100,000 characters streamed as 100,000 tiny events (one character each) against the
same text in one event, in the chat of the real application against the fake AI service on
127.0.0.1: the time from sending the question to the answer's last character on screen (median of
3 runs each, the two kinds taking turns). Goal: the tiny events take at most 1.5 times as long.
The core reads the answer and hands the page few pieces, its events made fewer: the web view's own
fetch took minutes over the tiny events, one piece of the network at a time."""
import statistics
import sys

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

from support import harness
from fake_ai_server import FakeAiServer, char_events

MODEL = "tovrin-test-model"
TEXT = "tiny " * 20_000
RUNS = 3

# From the Enter that sends the question to the first frame that shows the whole new answer; the
# time lands in window.__streamTime.
WATCH = """
const [shown, length] = arguments;
window.__streamTime = null;
const input = document.querySelector('.ai-panel .ai-input-text');
input.addEventListener('keydown', (event) => {
  if (event.key !== 'Enter') return;
  const start = performance.now();
  const look = () => {
    const answers = document.querySelectorAll('.ai-panel .ai-answer');
    const body = answers.length > shown ? answers[answers.length - 1].querySelector('.ai-answer-body') : null;
    if (body && body.textContent.length >= length) window.__streamTime = performance.now() - start;
    else requestAnimationFrame(look);
  };
  requestAnimationFrame(look);
}, {once: true, capture: true});
"""


def connect(driver, server):
    result = harness.run_async(driver, """
        await window.__tovrinDataReady;
        window.__tovrinData.update({aiConnectionMode: 'local', localAiProvider: 'custom',
          localBaseUrlByProvider: {custom: args[0]}, localModelByProvider: {custom: args[1]}});""",
                               server.base_url, MODEL)
    if "ok" not in result:
        raise RuntimeError(f"could not choose the fake service: {result}")


def timed_answer(driver, server, pieces):
    """A new chat, one question answered in `pieces`; the time to its last character on screen in ms."""
    panel = driver.find_elements(By.CSS_SELECTOR, ".ai-panel")
    if panel:
        driver.find_element(By.CSS_SELECTOR, '[data-action="new-chat"]').click()
    else:
        ActionChains(driver).key_down(Keys.CONTROL).send_keys("k").key_up(Keys.CONTROL).perform()
    if not harness.wait_until(lambda: driver.find_elements(By.CSS_SELECTOR, ".ai-panel .ai-input-text")
                              and not driver.find_elements(By.CSS_SELECTOR, ".ai-panel .ai-answer"), 20):
        raise RuntimeError("no new chat showed")
    field = driver.find_element(By.CSS_SELECTOR, ".ai-panel .ai-input-text")
    field.send_keys("write a great deal")
    harness.wait_until(lambda: field.get_attribute("value") == "write a great deal", 10)
    driver.execute_script(WATCH, 0, len(TEXT.strip()))
    server.answer_next(text=TEXT, pieces=pieces)
    field.send_keys(Keys.ENTER)
    took = harness.wait_until(lambda: driver.execute_script("return window.__streamTime"), 300, 0.05)
    if not took:
        raise RuntimeError(f"the answer in {pieces} never showed whole")
    return took


def main():
    harness.start_display()
    home = harness.ScratchHome()
    server = FakeAiServer()
    # The service makes its tiny events once, before any is timed: their making is not the chat's time.
    char_events(MODEL, TEXT)
    driver = harness.start_app(home)
    times = {"one": [], "chars": []}
    try:
        connect(driver, server)
        timed_answer(driver, server, "one")  # the first request opens the connection and warms the page
        for _ in range(RUNS):
            for pieces in times:
                times[pieces].append(timed_answer(driver, server, pieces))
    finally:
        harness.quit_app(driver)
        server.stop()
        home.remove()
        harness.stop_display()
    one, tiny = statistics.median(times["one"]), statistics.median(times["chars"])
    print(f"answer of {len(TEXT):,} characters to the last character on screen: one event {one:.0f} ms, "
          f"{len(TEXT):,} tiny events {tiny:.0f} ms (medians of {RUNS}; tiny {min(times['chars']):.0f} "
          f"to {max(times['chars']):.0f} ms)")
    ratio = tiny / one
    ok = ratio <= 1.5
    print(f"tiny events / one event: {ratio:.2f} (goal at most 1.5) {'ok' if ok else 'MISSED'}")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
