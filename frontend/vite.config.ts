import { readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { defineConfig, type Plugin } from "vite";
import react from "@vitejs/plugin-react";
import { FONT_FACES, fontFacesCss } from "./fontFaces";

// The font files, copied into the build.
function fonts(): Plugin {
  const packages = fileURLToPath(new URL("./node_modules/@fontsource/", import.meta.url));
  return {
    name: "tovrin-fonts",
    apply: "build",
    generateBundle() {
      for (const { file, from } of FONT_FACES)
        this.emitFile({ type: "asset", fileName: `fonts/${file}`, source: readFileSync(packages + from) });
      this.emitFile({
        type: "asset",
        fileName: "fonts/Outfit-OFL.txt",
        source: readFileSync(packages + "outfit/LICENSE"),
      });
    },
  };
}

// The fonts' @font-face rules, written from the same list; the entry module imports them.
const FONT_FACES_MODULE = "virtual:fonts.css";

function fontFaceRules(): Plugin {
  return {
    name: "tovrin-font-faces",
    resolveId: (id) => (id === FONT_FACES_MODULE ? `/${FONT_FACES_MODULE}` : null),
    load: (id) => (id === `/${FONT_FACES_MODULE}` ? fontFacesCss() : null),
  };
}

// The theme script is written into the entry page, first in its head. An external script there
// would hold the parser while it is fetched, and behind it the web view's look-ahead fetches the
// page's module and style sheet early without handing them to the parser for our scheme, so each
// would be served twice. Inline, it sets the theme before anything is painted and fetches nothing.
//
// Nothing else is asked for before the page's first frame, which the web view holds back until
// the page has loaded: the entry module loads React once the splash mark has painted.
const THEME_SCRIPT = '<script src="/startup-theme.js"></script>';

function themeScriptInline(): Plugin {
  return {
    name: "tovrin-theme-script-inline",
    apply: "build",
    transformIndexHtml: {
      order: "post",
      handler(html, ctx) {
        // The editor sandbox page (vite.sandbox.config.ts) loads its theme script as it stands.
        if (ctx.path !== "/index.html") return html;
        if (!html.includes(THEME_SCRIPT)) throw new Error("index.html no longer loads the theme script");
        const source = readFileSync(new URL("./public/startup-theme.js", import.meta.url), "utf8");
        return html.replace(THEME_SCRIPT, () => `<script>${source.replace(/\r\n/g, "\n")}</script>`);
      },
    },
  };
}

// What only the window suites use (the data handle for WebDriver) is built in unless the build says
// TOVRIN_PAGE_TEST_HOOKS=0, as a release's does; the page then holds none of it. The editor sandbox
// page is a build of its own (vite.sandbox.config.ts) that only test builds make.
const TEST_HOOKS = process.env.TOVRIN_PAGE_TEST_HOOKS !== "0";

// The build output is embedded into the executable; each native build tree names its own folder
// with --outDir, so a release and a test build never write into each other's.
export default defineConfig({
  base: "/",
  plugins: [react(), fonts(), fontFaceRules(), themeScriptInline()],
  define: { __TOVRIN_TEST_HOOKS__: JSON.stringify(TEST_HOOKS) },
  build: {
    outDir: "../dist",
    emptyOutDir: true,
    target: "es2022",
    // Inlined assets would need data: URLs in places the policy does not admit them.
    assetsInlineLimit: 0,
    // No preload links: the web view does not hand a preloaded module of our scheme to the import
    // that follows, so each module would be served twice. The imports fetch each module once.
    modulePreload: false,
    rollupOptions: {
      output: {
        // Module names the lazily loaded parts recognisably.
        chunkFileNames: "assets/[name]-[hash].js",
      },
    },
  },
  server: { port: 1420, strictPort: true },
});
