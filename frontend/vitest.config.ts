import { availableParallelism } from "node:os";
import { defineConfig } from "vitest/config";

// Logic modules hold no view code, so their tests run in node; a test that needs a DOM says so
// with a `// @vitest-environment happy-dom` line of its own.
export default defineConfig({
  define: { __TOVRIN_TEST_HOOKS__: "true" },
  test: {
    include: ["src/**/*.test.ts", "src/**/*.test.tsx"],
    environment: "node",
    // No timer a test started may outlive its file.
    setupFiles: ["test/testSetup.ts"],
    // A guard against a test that hangs, not a goal for its speed: beside the window suites on a
    // busy machine a test of a few seconds takes several times as long.
    testTimeout: 60_000,
    hookTimeout: 60_000,
    // Half the processors: the suite runs beside the window suites and the build, and a worker that
    // gets too little time answers its runner too late ("Timeout calling onTaskUpdate").
    maxWorkers: Math.max(1, Math.floor(availableParallelism() / 2)),
    minWorkers: 1,
  },
});
