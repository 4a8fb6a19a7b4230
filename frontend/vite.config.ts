import { defineConfig } from "vite";

// The build output is embedded into the executable; the native build reads ../dist.
export default defineConfig({
  base: "/",
  build: {
    outDir: "../dist",
    emptyOutDir: true,
    target: "es2022",
    // Inlined assets would need data: URLs in places the policy does not admit them.
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
  },
  server: { port: 1420, strictPort: true },
});
