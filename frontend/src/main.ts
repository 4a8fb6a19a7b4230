// Entry module: paints the splash mark at once, then loads the main application.
import "./style.css";
import "./fonts.css";
import { installAutomationHandle } from "./library/automationHandle";

async function start(target: HTMLElement): Promise<void> {
  const splash = document.createElement("div");
  splash.className = "splash";
  splash.innerHTML = '<div class="splash-mark" aria-hidden="true"></div>';
  target.replaceChildren(splash);
  // The notes folder is asked for, and the shown notes' texts read, while the main application
  // loads and draws.
  void import("./host/dataFolder").then(({ dataFolder }) => dataFolder());
  void import("./library/startup").then(({ startDataLayer }) => startDataLayer());
  const [{ createElement }, { createRoot }, { default: App }] = await Promise.all([
    import("react"),
    import("react-dom/client"),
    import("./ui/App"),
  ]);
  createRoot(target).render(createElement(App));
}

installAutomationHandle();

const root = document.getElementById("root");
// "#blockeditor" opens the editor sandbox instead of the application.
if (root && location.hash.replace(/^#\/?/, "") === "blockeditor") {
  void import("./blockeditor/BlockEditorSandbox").then(({ mountSandbox }) => mountSandbox(root));
} else if (root) {
  // The key comes from the secret store; start-up fetches nothing but the main application before
  // the interface is up.
  void start(root)
    .then(() => import("./features/account/account"))
    .then(({ reconcileOwnKey }) => reconcileOwnKey());
}
