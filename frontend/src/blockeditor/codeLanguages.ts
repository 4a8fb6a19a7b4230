// The languages a code block can name, with the aliases that map to each.
const LANGUAGES: Record<string, string[]> = {
  javascript: ["js", "jsx", "mjs", "cjs"],
  typescript: ["ts", "tsx", "mts", "cts"],
  python: ["py", "gyp", "ipython"],
  json: ["jsonc", "json5"],
  xml: ["html", "xhtml", "rss", "atom", "xjb", "xsd", "xsl", "plist", "wsf", "svg"],
  css: [],
  bash: ["sh", "zsh"],
  sql: [],
  c: ["h"],
  csharp: ["cs", "c#"],
  cpp: ["cc", "c++", "h++", "hpp", "hh", "hxx", "cxx"],
  dart: [],
  diff: ["patch"],
  dockerfile: ["docker"],
  go: ["golang"],
  graphql: ["gql"],
  haskell: ["hs"],
  java: ["jsp"],
  kotlin: ["kt", "kts", "ktm", "ktx"],
  lua: ["pluto"],
  makefile: ["mk", "mak", "make"],
  markdown: ["md", "mkdown", "mkd"],
  objectivec: ["mm", "objc", "obj-c", "obj-c++", "objective-c++"],
  perl: ["pl", "pm"],
  php: [],
  powershell: ["pwsh", "ps", "ps1"],
  r: [],
  ruby: ["rb", "gemspec", "podspec", "thor", "irb"],
  rust: ["rs"],
  scala: [],
  scss: [],
  swift: [],
  ini: ["toml"],
  yaml: ["yml"],
};

const LOOKUP = new Map<string, string>();
for (const [id, aliases] of Object.entries(LANGUAGES)) {
  LOOKUP.set(id, id);
  for (const alias of aliases) LOOKUP.set(alias, id);
}
for (const plain of ["plaintext", "text", "txt", "plain"]) LOOKUP.set(plain, "plaintext");

/** The language id a text names, or "" for none. */
export function normaliseLanguage(text: string): string {
  let name = text.toLowerCase().trim();
  if (name.startsWith("language-")) name = name.slice("language-".length);
  return LOOKUP.get(name) ?? "";
}
