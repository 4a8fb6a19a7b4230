// The page's lint: the recommended JavaScript, TypeScript and React hooks rules, and the page's own
// rule that only host/ runs commands by name. `make lint` runs it, and `make test` too.
import js from "@eslint/js";
import reactHooks from "eslint-plugin-react-hooks";
import tseslint from "typescript-eslint";

export default tseslint.config(
  { ignores: ["src/blockeditor/engine/**", "src/host/commands.ts"] },
  js.configs.recommended,
  ...tseslint.configs.recommended,
  {
    files: ["src/**/*.{ts,tsx}"],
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
      "no-restricted-syntax": ["error", ...[
        "CallExpression[callee.name='invoke'] > :matches(Literal, TemplateLiteral):first-child",
        "CallExpression[callee.property.name='invoke'] > :matches(Literal, TemplateLiteral):first-child",
      ].map((selector) => ({ selector, message: "Run commands through host/commands.ts or a host/ wrapper." }))],
    },
  },
  {
    files: ["src/**/*.test.{ts,tsx}"],
    rules: { "@typescript-eslint/no-explicit-any": "off" },
  },
);
