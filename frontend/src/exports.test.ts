// Every name a module exports is imported somewhere in the page or its tests: an export nobody takes is
// dead code or a name that should stay local. Read from the syntax alone, so it follows static imports,
// re-exports (`export … from`, `export *`), namespace imports through the names read off them, and
// `import()` through the names taken from its result; a namespace or lazy module used whole counts
// every export as used.
import { readdirSync, readFileSync, statSync } from "node:fs";
import { dirname, join, relative, resolve } from "node:path";
import ts from "typescript";
import { describe, expect, it } from "vitest";

const ROOT = __dirname;
// The tests' support modules import from the page and are checked alike.
const TEST_SUPPORT = join(__dirname, "../test");
// Written by the build, one function per core command whether the page runs it or not.
const GENERATED = new Set(["host/commands.ts"]);

type Module = {
  exports: Set<string>;
  // name exported here -> [module, name there] it stands for
  reexports: Map<string, [string, string]>;
  // modules whose every name this one exports again
  stars: string[];
  // [module, name] read from another module, "*" for all of it
  uses: Array<[string, string]>;
};

type Resolve = (from: string, specifier: string) => string | null;

function sources(dir: string): string[] {
  return readdirSync(dir).flatMap((name) => {
    const path = join(dir, name);
    if (statSync(path).isDirectory()) return name === "engine" || name === "fixtures" ? [] : sources(path);
    return /\.tsx?$/.test(name) && !name.endsWith(".d.ts") ? [path] : [];
  });
}

function resolveOnDisk(from: string, specifier: string): string | null {
  if (!specifier.startsWith(".")) return null;
  const base = resolve(dirname(from), specifier);
  for (const candidate of [base, `${base}.ts`, `${base}.tsx`, join(base, "index.ts")]) {
    try {
      if (statSync(candidate).isFile()) return relative(ROOT, candidate);
    } catch {
      // not this one
    }
  }
  return null;
}

const hasModifier = (node: ts.Node, kind: ts.SyntaxKind) =>
  ts.canHaveModifiers(node) && (ts.getModifiers(node) ?? []).some((m) => m.kind === kind);

function bindingNames(name: ts.BindingName): string[] {
  if (ts.isIdentifier(name)) return [name.text];
  return name.elements.flatMap((element) => (ts.isOmittedExpression(element) ? [] : bindingNames(element.name)));
}

// The names read off `binding`: destructured names, or `m.name` reads inside `scope`; null when the
// module object is used whole.
function namesTaken(binding: ts.BindingName, scope: ts.Node): string[] | null {
  if (ts.isObjectBindingPattern(binding)) {
    if (binding.elements.some((e) => e.dotDotDotToken)) return null;
    return binding.elements.map((e) => (e.propertyName ?? e.name).getText());
  }
  if (!ts.isIdentifier(binding)) return null;
  return namesReadOff(binding.text, scope, binding);
}

function namesReadOff(identifier: string, scope: ts.Node, declaration: ts.Node): string[] | null {
  const names: string[] = [];
  let whole = false;
  const visit = (node: ts.Node) => {
    if (ts.isIdentifier(node) && node.text === identifier && node !== declaration) {
      const parent = node.parent;
      if (ts.isPropertyAccessExpression(parent) && parent.expression === node) names.push(parent.name.text);
      else if (ts.isQualifiedName(parent) && parent.left === node) names.push(parent.right.text);
      else if (!(ts.isPropertyAccessExpression(parent) && parent.name === node)) whole = true;
    }
    ts.forEachChild(node, visit);
  };
  visit(scope);
  return whole ? null : names;
}

// What the code does with the promise of `import(…)`: `lazy(() => import(…))`, `const { a } = await
// import(…)`, `import(…).then(({ a }) => …)` or `.then((m) => m.a)`.
function dynamicNames(call: ts.CallExpression): string[] | null {
  let node: ts.Node = call;
  while (ts.isParenthesizedExpression(node.parent) || ts.isAwaitExpression(node.parent)) node = node.parent;
  const parent = node.parent;
  if (ts.isArrowFunction(parent) && ts.isCallExpression(parent.parent) && parent.parent.expression.getText() === "lazy")
    return ["default"];
  if (ts.isVariableDeclaration(parent) && node !== call) return namesTaken(parent.name, parent.parent.parent.parent);
  if (
    ts.isPropertyAccessExpression(parent) &&
    parent.name.text === "then" &&
    ts.isCallExpression(parent.parent) &&
    parent.parent.arguments.length > 0
  ) {
    const callback = parent.parent.arguments[0];
    if ((ts.isArrowFunction(callback) || ts.isFunctionExpression(callback)) && callback.parameters.length === 1)
      return namesTaken(callback.parameters[0].name, callback.body);
  }
  return null;
}

function readModule(file: string, text: string, resolveModule: Resolve): Module {
  const source = ts.createSourceFile(
    file,
    text,
    ts.ScriptTarget.Latest,
    true,
    file.endsWith(".tsx") ? ts.ScriptKind.TSX : ts.ScriptKind.TS,
  );
  const module: Module = { exports: new Set(), reexports: new Map(), stars: [], uses: [] };
  const take = (target: string | null, names: string[] | null) => {
    if (target) for (const name of names ?? ["*"]) module.uses.push([target, name]);
  };
  for (const statement of source.statements) {
    if (ts.isExportAssignment(statement)) module.exports.add("default");
    else if (ts.isExportDeclaration(statement)) {
      const target =
        statement.moduleSpecifier && ts.isStringLiteral(statement.moduleSpecifier)
          ? resolveModule(file, statement.moduleSpecifier.text)
          : null;
      const clause = statement.exportClause;
      if (!clause) {
        if (target) module.stars.push(target);
      } else if (ts.isNamespaceExport(clause)) {
        module.exports.add(clause.name.text);
        if (target) module.reexports.set(clause.name.text, [target, "*"]);
      } else
        for (const element of clause.elements) {
          module.exports.add(element.name.text);
          const local = (element.propertyName ?? element.name).text;
          if (statement.moduleSpecifier) {
            if (target) module.reexports.set(element.name.text, [target, local]);
          }
        }
    } else if (hasModifier(statement, ts.SyntaxKind.ExportKeyword)) {
      if (hasModifier(statement, ts.SyntaxKind.DefaultKeyword)) module.exports.add("default");
      else if (ts.isVariableStatement(statement))
        for (const declaration of statement.declarationList.declarations)
          for (const name of bindingNames(declaration.name)) module.exports.add(name);
      else {
        const name = (statement as ts.DeclarationStatement).name;
        if (name && ts.isIdentifier(name)) module.exports.add(name.text);
      }
    }
  }
  const visit = (node: ts.Node) => {
    if (ts.isImportDeclaration(node) && ts.isStringLiteral(node.moduleSpecifier) && node.importClause) {
      const target = resolveModule(file, node.moduleSpecifier.text);
      const clause = node.importClause;
      if (clause.name) take(target, ["default"]);
      const bindings = clause.namedBindings;
      if (bindings && ts.isNamedImports(bindings))
        take(
          target,
          bindings.elements.map((e) => (e.propertyName ?? e.name).text),
        );
      else if (bindings) take(target, namesReadOff(bindings.name.text, source, bindings.name));
    } else if (
      ts.isCallExpression(node) &&
      node.expression.kind === ts.SyntaxKind.ImportKeyword &&
      ts.isStringLiteral(node.arguments[0])
    )
      take(resolveModule(file, node.arguments[0].text), dynamicNames(node));
    else if (
      ts.isImportTypeNode(node) &&
      ts.isLiteralTypeNode(node.argument) &&
      ts.isStringLiteral(node.argument.literal)
    )
      take(
        resolveModule(file, node.argument.literal.text),
        node.qualifier ? [node.qualifier.getText().split(".")[0]] : null,
      );
    ts.forEachChild(node, visit);
  };
  visit(source);
  return module;
}

// "module: name" for every export that no module reads, following re-exports to the module that declares it.
function unusedExports(modules: Map<string, Module>): string[] {
  const used = new Set<string>();
  const pending: Array<[string, string]> = [...modules.values()].flatMap((m) => m.uses);
  while (pending.length > 0) {
    const [file, name] = pending.pop()!;
    const key = `${file}: ${name}`;
    if (used.has(key)) continue;
    used.add(key);
    const module = modules.get(file);
    if (!module) continue;
    if (name === "*") {
      for (const exported of module.exports) pending.push([file, exported]);
      for (const star of module.stars) pending.push([star, "*"]);
    } else if (module.reexports.has(name)) pending.push(module.reexports.get(name)!);
    else if (!module.exports.has(name)) for (const star of module.stars) pending.push([star, name]);
  }
  return [...modules].flatMap(([file, module]) =>
    [...(GENERATED.has(file) ? [] : module.exports)].map((name) => `${file}: ${name}`).filter((key) => !used.has(key)),
  );
}

describe("the page's exports", () => {
  it("are each imported somewhere", () => {
    const modules = new Map(
      [...sources(ROOT), ...sources(TEST_SUPPORT)].map((path) => [
        relative(ROOT, path),
        readModule(path, readFileSync(path, "utf8"), resolveOnDisk),
      ]),
    );
    expect(unusedExports(modules).sort()).toEqual([]);
  });

  const inMemory = (files: Record<string, string>) => {
    const find: Resolve = (from, specifier) => {
      const base = join(dirname(from), specifier);
      return [base, `${base}.ts`, join(base, "index.ts")].find((candidate) => candidate in files) ?? null;
    };
    return unusedExports(new Map(Object.entries(files).map(([file, text]) => [file, readModule(file, text, find)])));
  };

  it.each([
    [
      "named imports, taken under another name or not",
      {
        "a.ts": "export const one = 1, two = 2;\nexport function three() {}\nexport type Four = number;",
        "b.ts": 'import { one, two as second, type Four } from "./a";',
      },
      ["a.ts: three"],
    ],
    [
      "a default export and a local one exported by a list",
      {
        "a.ts": "const x = 1;\nexport default x;\nexport { x as named };",
        "b.ts": 'import x from "./a";',
      },
      ["a.ts: named"],
    ],
    [
      "re-exports followed to the declaring module",
      {
        "lib/one.ts": "export const used = 1;\nexport const unused = 2;",
        "lib/two.ts": "export const viaStar = 1;\nexport const notRead = 1;",
        "lib/index.ts": 'export { used, unused } from "./one";\nexport * from "./two";',
        "b.ts": 'import { used, viaStar } from "./lib";',
      },
      ["lib/index.ts: unused", "lib/one.ts: unused", "lib/two.ts: notRead"],
    ],
    [
      "a namespace import, by the names read off it",
      {
        "a.ts": "export const read = 1;\nexport type T = 1;\nexport const never = 1;",
        "b.ts": 'import * as a from "./a";\nconst x: a.T = a.read;',
      },
      ["a.ts: never"],
    ],
    [
      "a namespace import used whole",
      {
        "a.ts": "export const one = 1;\nexport const two = 2;",
        "b.ts": 'import * as a from "./a";\nconsole.log(a);',
      },
      [],
    ],
    [
      "lazy and awaited imports",
      {
        "a.ts": "export default 1;\nexport const notLazy = 1;",
        "b.ts": "export const taken = 1;\nexport const left = 1;",
        "c.ts": "export const viaThen = 1;\nexport const other = 1;",
        "d.ts": "export const viaParameter = 1;\nexport const notRead = 1;",
        "main.ts": [
          'const A = lazy(() => import("./a"));',
          'async function f() { const { taken } = await import("./b"); }',
          'import("./c").then(({ viaThen }) => viaThen);',
          'import("./d").then((m) => m.viaParameter);',
        ].join("\n"),
      },
      ["a.ts: notLazy", "b.ts: left", "c.ts: other", "d.ts: notRead"],
    ],
    [
      "import types",
      {
        "a.ts": "export type Entry = 1;\nexport type Other = 2;",
        "b.ts": 'let x: import("./a").Entry;',
      },
      ["a.ts: Other"],
    ],
  ])("are followed through %s", (_, files, unused) => {
    expect(inMemory(files).sort()).toEqual(unused);
  });
});
