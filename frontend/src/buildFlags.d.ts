// Replaced at build time (vite.config.ts): false in a release, whose page holds no test hooks.
declare const __TOVRIN_TEST_HOOKS__: boolean;
