// The page's lint: the recommended JavaScript, TypeScript and React hooks rules, and the page's own
// rules that only host/ runs commands by name, and that the core's commands are run only through the
// functions the build writes into host/commands.ts. `make lint` runs it, and `make test` too.
import { readFileSync } from "node:fs";
import js from "@eslint/js";
import reactHooks from "eslint-plugin-react-hooks";
import tseslint from "typescript-eslint";

// The core's command names, from the table the build writes host/commands.ts from.
const coreCommands = readFileSync(new URL("../src/app/commands.def", import.meta.url), "utf8")
  .split("\n")
  .flatMap((line) => /^TOVRIN_COMMAND\(([a-z0-9_]+),/.exec(line)?.[1] ?? []);
if (coreCommands.length === 0) throw new Error("eslint: no command found in src/app/commands.def");
const invokeByName = [
  "CallExpression[callee.name='invoke'] > :matches(Literal, TemplateLiteral):first-child",
  "CallExpression[callee.property.name='invoke'] > :matches(Literal, TemplateLiteral):first-child",
].map((selector) => ({ selector, message: "Run commands through host/commands.ts or a host/ wrapper." }));
const coreCommandByName = {
  selector: `Literal[value=/^(${coreCommands.join("|")})$/]`,
  message: "Run the core's commands through the functions of host/commands.ts.",
};

export default tseslint.config(
  { ignores: ["src/blockeditor/engine/**", "src/host/commands.ts"] },
  js.configs.recommended,
  ...tseslint.configs.recommended,
  {
    files: ["src/**/*.{ts,tsx}", "test/**/*.ts"],
    plugins: { "react-hooks": reactHooks },
    rules: {
      ...reactHooks.configs.recommended.rules,
      // A leading underscore marks what is unused on purpose (a field left out of a copy).
      "@typescript-eslint/no-unused-vars": ["error", { argsIgnorePattern: "^_", varsIgnorePattern: "^_", ignoreRestSiblings: true }],
    },
  },
  {
    // Commands run through the typed functions of host/commands.ts and the host wrappers.
    files: ["src/**/*.{ts,tsx}"],
    ignores: ["src/host/**"],
    rules: {
      "no-restricted-imports": ["error", {
        patterns: [{ group: ["**/host/bridge"], importNames: ["invoke", "Invoke"], message: "Run commands through host/commands.ts or a host/ wrapper." }],
      }],
      "no-restricted-syntax": ["error", ...invokeByName],
    },
  },
  {
    // Outside the tests and their support in test/ (the fake core among it), a core command's name is
    // spelt only in the generated host/commands.ts; host/ runs the shell's plugins by name.
    files: ["src/**/*.{ts,tsx}"],
    ignores: ["src/**/*.test.{ts,tsx}"],
    rules: { "no-restricted-syntax": ["error", coreCommandByName] },
  },
  {
    files: ["src/**/*.{ts,tsx}"],
    ignores: ["src/host/**", "src/**/*.test.{ts,tsx}"],
    rules: { "no-restricted-syntax": ["error", coreCommandByName, ...invokeByName] },
  },
  {
    files: ["src/**/*.test.{ts,tsx}", "test/**/*.ts"],
    rules: { "@typescript-eslint/no-explicit-any": "off" },
  },
);
