// Entry module of the editor sandbox page (editor-sandbox.html), built only into test builds: the
// page's own look and fonts, then the sandbox in place of the application.
import "../src/style.css";
import "virtual:fonts.css";
import { mountSandbox } from "./BlockEditorSandbox";

const root = document.getElementById("root");
if (root) void mountSandbox(root);
