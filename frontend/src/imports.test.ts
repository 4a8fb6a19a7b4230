// The page's import rule: host/, strings/ and blockeditor/ at the bottom, then store/ and library/,
// then shared/, then features/, then ui/ (and main.ts above all). A module imports only from its own layer or
// below, and no chain of imports (type-only and lazy ones included) comes back to where it began.
import { readdirSync, readFileSync, statSync } from "node:fs";
import { dirname, join, relative, resolve } from "node:path";
import ts from "typescript";
import { describe, expect, it } from "vitest";

const ROOT = __dirname;
const LAYERS: Record<string, number> = {
  host: 0,
  strings: 0,
  blockeditor: 0,
  store: 1,
  library: 1,
  shared: 2,
  features: 3,
  ui: 4,
};

function sources(dir: string): string[] {
  return readdirSync(dir).flatMap((name) => {
    const path = join(dir, name);
    if (statSync(path).isDirectory()) return name === "engine" ? [] : sources(path);
    return /\.tsx?$/.test(name) && !/\.test\.tsx?$/.test(name) ? [path] : [];
  });
}

function resolveModule(from: string, specifier: string): string | null {
  if (!specifier.startsWith(".")) return null;
  const base = resolve(dirname(from), specifier);
  for (const candidate of [base, `${base}.ts`, `${base}.tsx`, join(base, "index.ts")]) {
    try {
      if (statSync(candidate).isFile()) return candidate;
    } catch {
      // not this one
    }
  }
  return null;
}

// Every module a file imports: import and export declarations, `import()` calls and `import("…")` types.
function importsOf(file: string): string[] {
  const source = ts.createSourceFile(file, readFileSync(file, "utf8"), ts.ScriptTarget.Latest, true);
  const found: string[] = [];
  const visit = (node: ts.Node) => {
    let specifier: ts.Expression | undefined;
    if ((ts.isImportDeclaration(node) || ts.isExportDeclaration(node)) && node.moduleSpecifier)
      specifier = node.moduleSpecifier;
    else if (ts.isCallExpression(node) && node.expression.kind === ts.SyntaxKind.ImportKeyword)
      specifier = node.arguments[0];
    else if (ts.isImportTypeNode(node) && ts.isLiteralTypeNode(node.argument)) specifier = node.argument.literal;
    if (specifier && ts.isStringLiteral(specifier)) {
      const target = resolveModule(file, specifier.text);
      if (target) found.push(target);
    }
    ts.forEachChild(node, visit);
  };
  visit(source);
  return found;
}

function importGraph(root: string): Map<string, string[]> {
  return new Map(
    sources(root).map((file) => [relative(root, file), importsOf(file).map((target) => relative(root, target))]),
  );
}

const layerOf = (module: string): number => (module.includes("/") ? (LAYERS[module.split("/")[0]] ?? 5) : 5);

function upwardImports(graph: Map<string, string[]>): string[] {
  return [...graph].flatMap(([from, targets]) =>
    targets.filter((to) => layerOf(to) > layerOf(from)).map((to) => `${from} -> ${to}`),
  );
}

// Strongly connected groups of more than one module (Tarjan), each listed in sorted order.
function importCycles(graph: Map<string, string[]>): string[][] {
  let index = 0;
  const indices = new Map<string, number>();
  const low = new Map<string, number>();
  const stack: string[] = [];
  const onStack = new Set<string>();
  const cycles: string[][] = [];
  const connect = (module: string) => {
    indices.set(module, index);
    low.set(module, index++);
    stack.push(module);
    onStack.add(module);
    for (const next of graph.get(module) ?? []) {
      if (!indices.has(next)) {
        connect(next);
        low.set(module, Math.min(low.get(module)!, low.get(next)!));
      } else if (onStack.has(next)) low.set(module, Math.min(low.get(module)!, indices.get(next)!));
    }
    if (low.get(module) === indices.get(module)) {
      const group: string[] = [];
      let member: string;
      do {
        member = stack.pop()!;
        onStack.delete(member);
        group.push(member);
      } while (member !== module);
      if (group.length > 1 || (graph.get(module) ?? []).includes(module)) cycles.push(group.sort());
    }
  };
  for (const module of graph.keys()) if (!indices.has(module)) connect(module);
  return cycles;
}

describe("the page's imports", () => {
  const graph = importGraph(ROOT);

  it("point down the layers", () => {
    expect(upwardImports(graph)).toEqual([]);
  });

  it("form no cycle", () => {
    expect(importCycles(graph)).toEqual([]);
  });

  it.each([
    ["an upward import", { "store/a.ts": ["ui/b.ts"], "ui/b.ts": [] }, ["store/a.ts -> ui/b.ts"], []],
    [
      "a cycle of three",
      { "library/a.ts": ["library/b.ts"], "library/b.ts": ["store/c.ts"], "store/c.ts": ["library/a.ts"] },
      [],
      [["library/a.ts", "library/b.ts", "store/c.ts"]],
    ],
    ["a module importing itself", { "host/a.ts": ["host/a.ts"] }, [], [["host/a.ts"]]],
    [
      "a clean tree",
      { "ui/a.ts": ["features/b.ts", "host/c.ts"], "features/b.ts": ["host/c.ts"], "host/c.ts": [] },
      [],
      [],
    ],
  ])("are checked: %s", (_, edges, upward, cycles) => {
    const small = new Map(Object.entries(edges));
    expect(upwardImports(small)).toEqual(upward);
    expect(importCycles(small)).toEqual(cycles);
  });
});
