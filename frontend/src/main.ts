import "./style.css";
import { invoke } from "./host/bridge";
import { installAutomationHandle } from "./library/automationHandle";

interface DataFolder {
  path: string;
  outcome: "ready" | "moved" | "moveFailed";
}

function element<K extends keyof HTMLElementTagNameMap>(tag: K, className: string, text?: string): HTMLElementTagNameMap[K] {
  const node = document.createElement(tag);
  node.className = className;
  if (text !== undefined) node.textContent = text;
  return node;
}

async function mount(root: HTMLElement): Promise<void> {
  const main = element("main", "start");
  main.append(element("h1", "start-title", "Tovrin"));
  const folder = element("p", "start-folder", "Looking for your notes folder…");
  folder.id = "notes-folder";
  main.append(folder);
  root.replaceChildren(main);
  try {
    const answer = await invoke<DataFolder>("data_folder");
    folder.textContent = answer.path;
    folder.dataset.outcome = answer.outcome;
  } catch (error) {
    folder.textContent = String(error);
    folder.dataset.error = "true";
  }
  // The dark or light caption follows the page's theme.
  const dark = document.documentElement.classList.contains("dark");
  invoke("set_titlebar_theme", { theme: dark ? "dark" : "light" }).catch(() => undefined);
}

installAutomationHandle();

const root = document.getElementById("root");
// "#blockeditor" opens the editor sandbox instead of the application.
if (root && location.hash.replace(/^#\/?/, "") === "blockeditor") {
  void import("./blockeditor/BlockEditorSandbox").then(({ mountSandbox }) => mountSandbox(root));
} else if (root) {
  void mount(root);
}
