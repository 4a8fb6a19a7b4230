// Under WebDriver only (navigator.webdriver), and only in a test build, the data layer is loaded and reachable from test
// scripts as window.__tovrinData once window.__tovrinDataReady resolves. Nothing of it is loaded
// in an ordinary run.
declare global {
  interface Window {
    __tovrinData?: unknown;
    __tovrinDataReady?: Promise<unknown>;
  }
}

export function installAutomationHandle(): void {
  if (!__TOVRIN_TEST_HOOKS__ || typeof navigator === "undefined" || !navigator.webdriver) return;
  window.__tovrinDataReady = import("./automationApi").then(
    ({ automationApi }) => (window.__tovrinData = automationApi()),
  );
}
