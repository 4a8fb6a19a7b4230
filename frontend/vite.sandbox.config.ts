// The editor sandbox page (editor-sandbox.html), built into a test build's dist/ after the
// application and beside it. A build of its own, so that the application's modules are split as in
// a release, which holds no sandbox.
import { fileURLToPath } from "node:url";
import { mergeConfig } from "vite";
import application from "./vite.config";

export default mergeConfig(application, {
  build: {
    emptyOutDir: false,
    rollupOptions: { input: { "editor-sandbox": fileURLToPath(new URL("./editor-sandbox.html", import.meta.url)) } },
  },
});
