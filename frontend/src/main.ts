// Entry module: loads the main application behind the splash mark that index.html drew and, on a
// first start, reads the files the library is rebuilt from.
import "./style.css";
import "virtual:fonts.css";
import { installAutomationHandle } from "./library/automationHandle";
import { readFirstStartFiles } from "./library/firstStartFiles";
import { afterNextPaint } from "./library/nextPaint";
import { expectTypingBack } from "./ui/editor/typingBack";

// How long the first draw waits for the shown notes' texts once the application has loaded.
const FIRST_DRAW_WAIT_MS = 150;

async function start(target: HTMLElement): Promise<void> {
  // Until the splash mark has painted, the page asks for nothing more: the web view holds its first
  // frame while modules arrive and run, and parsing the main application holds the page a while.
  await new Promise<void>((painted) => afterNextPaint(painted));
  // The notes folder is asked for while the main application loads.
  void import("./host/dataFolder").then(({ dataFolder }) => dataFolder());
  const restored = import("./library/startup").then(async ({ restoreFirstStart, startDataLayer, shownNotesReady }) => {
    // The interface first draws the library it keeps, never a new one it then replaces; it draws
    // whatever became of that.
    try {
      // Whether this is a first start is known only from the page's storage, whose first read
      // waits until all of it has loaded: it is asked once the modules before it have run.
      await restoreFirstStart(undefined, undefined, readFirstStartFiles());
    } catch (error) {
      console.error("Failed to restore the library before drawing it:", error);
    }
    // The shown notes' texts are read as soon as that library is known, while the main
    // application still loads and draws.
    void startDataLayer();
    return shownNotesReady;
  });
  const [{ createElement }, { flushSync }, { createRoot }, { default: App }, shownNotesReady] = await Promise.all([
    import("react"),
    import("react-dom"),
    import("react-dom/client"),
    import("./ui/App"),
    restored,
  ]);
  // The first draw shows the shown notes' texts when they come soon after the application has
  // loaded, rather than drawing the library twice with its previews a frame later (a large
  // library's texts come later than a small one's). It is made at once, in this task: the start's
  // later work waits for the frame after the shown notes, and must not run before they are drawn.
  await shownNotesReady(FIRST_DRAW_WAIT_MS);
  const root = createRoot(target);
  flushSync(() => root.render(createElement(App)));
}

installAutomationHandle();
// Asked at once: keys typed while the application loads wait for the typing a killed page lost.
expectTypingBack();

const root = document.getElementById("root");
if (root) {
  // The key comes from the secret store; start-up fetches nothing but the main application before
  // the interface is up.
  void start(root)
    .then(() => import("./features/account/account"))
    .then(({ reconcileOwnKey }) => reconcileOwnKey());
}
