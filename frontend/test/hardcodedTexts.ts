// Finds interface texts written into the page's sources instead of the string tables: JSX text,
// text-bearing attributes and properties, toast and dialog texts, and literals handed to a
// file's own helpers through a parameter named like a text.
import ts from "typescript";

interface HardcodedText {
  line: number;
  text: string;
}

const TEXT_ATTRIBUTES = new Set([
  "title",
  "aria-label",
  "aria-description",
  "aria-roledescription",
  "aria-valuetext",
  "placeholder",
  "alt",
  "label",
]);
const TEXT_PROPERTIES = new Set(["textContent", "innerText", "title", "placeholder", "ariaLabel", "alt", "label"]);
const TEXT_PARAMETERS = /^(label|title|placeholder|text|message|caption|hint|tooltip)$/i;
const MESSAGE_CALLS = new Set(["toast", "ask", "alert", "confirm", "prompt"]);

// Keys of the string tables, colour codes and key names in shortcut hints are not words to translate.
const KEY_NAMES = /\b(?:(?:Ctrl|Shift|Alt|AltGr|Win|Cmd)\+)+[^\s)]+|\b(?:F\d{1,2}|Esc|Tab)\b/g;
const COLOUR = /^#[0-9a-f]{3,8}$/i;
type IsText = (text: string) => boolean;

// The literal letters of a string or template expression, or null when it has none.
function literalText(node: ts.Node | undefined, hasWords: IsText): string | null {
  if (!node) return null;
  if (ts.isParenthesizedExpression(node)) return literalText(node.expression, hasWords);
  if (ts.isStringLiteral(node) || ts.isNoSubstitutionTemplateLiteral(node))
    return hasWords(node.text) ? node.text : null;
  if (ts.isTemplateExpression(node)) {
    const parts = [node.head.text, ...node.templateSpans.map((span) => span.literal.text)].join("…");
    return hasWords(parts) ? parts : null;
  }
  if (ts.isConditionalExpression(node))
    return literalText(node.whenTrue, hasWords) ?? literalText(node.whenFalse, hasWords);
  if (
    ts.isBinaryExpression(node) &&
    (node.operatorToken.kind === ts.SyntaxKind.PlusToken ||
      node.operatorToken.kind === ts.SyntaxKind.BarBarToken ||
      node.operatorToken.kind === ts.SyntaxKind.QuestionQuestionToken)
  ) {
    return literalText(node.left, hasWords) ?? literalText(node.right, hasWords);
  }
  return null;
}

function calleeName(call: ts.CallExpression): string | null {
  const callee = call.expression;
  if (ts.isIdentifier(callee)) return callee.text;
  if (ts.isPropertyAccessExpression(callee)) return callee.name.text;
  return null;
}

/** `keys`: the string tables' keys, which a literal may name (a component translates them). */
export function findHardcodedTexts(
  fileName: string,
  source: string,
  keys: ReadonlySet<string> = new Set(),
): HardcodedText[] {
  const hasWords: IsText = (text) => {
    const trimmed = text.trim();
    if (COLOUR.test(trimmed) || keys.has(trimmed)) return false;
    return /\p{L}/u.test(trimmed.replace(KEY_NAMES, ""));
  };
  const file = ts.createSourceFile(
    fileName,
    source,
    ts.ScriptTarget.Latest,
    true,
    fileName.endsWith(".tsx") ? ts.ScriptKind.TSX : ts.ScriptKind.TS,
  );
  const found: HardcodedText[] = [];
  const report = (node: ts.Node, text: string) =>
    found.push({ line: file.getLineAndCharacterOfPosition(node.getStart(file)).line + 1, text: text.trim() });

  // The file's own functions, by name, with their parameter names.
  const helpers = new Map<string, string[]>();
  const collect = (node: ts.Node) => {
    if (ts.isFunctionDeclaration(node) && node.name) {
      helpers.set(
        node.name.text,
        node.parameters.map((p) => (ts.isIdentifier(p.name) ? p.name.text : "")),
      );
    } else if (
      ts.isVariableDeclaration(node) &&
      ts.isIdentifier(node.name) &&
      node.initializer &&
      (ts.isArrowFunction(node.initializer) || ts.isFunctionExpression(node.initializer))
    ) {
      helpers.set(
        node.name.text,
        node.initializer.parameters.map((p) => (ts.isIdentifier(p.name) ? p.name.text : "")),
      );
    }
    ts.forEachChild(node, collect);
  };
  collect(file);

  const visit = (node: ts.Node) => {
    if (ts.isJsxText(node) && hasWords(node.text)) {
      report(node, node.text);
    } else if (ts.isJsxAttribute(node) && TEXT_ATTRIBUTES.has(node.name.getText(file))) {
      const value = node.initializer;
      const text =
        value &&
        (ts.isStringLiteral(value)
          ? literalText(value, hasWords)
          : ts.isJsxExpression(value)
            ? literalText(value.expression, hasWords)
            : null);
      if (text) report(node, text);
    } else if (
      ts.isBinaryExpression(node) &&
      node.operatorToken.kind === ts.SyntaxKind.EqualsToken &&
      ts.isPropertyAccessExpression(node.left) &&
      TEXT_PROPERTIES.has(node.left.name.text)
    ) {
      const text = literalText(node.right, hasWords);
      if (text) report(node, text);
    } else if (ts.isCallExpression(node)) {
      const name = calleeName(node);
      const args = node.arguments;
      if (
        name === "setAttribute" &&
        args.length === 2 &&
        ts.isStringLiteral(args[0]) &&
        TEXT_ATTRIBUTES.has(args[0].text)
      ) {
        const text = literalText(args[1], hasWords);
        if (text) report(node, text);
      } else if (name && MESSAGE_CALLS.has(name)) {
        const text = literalText(args[0], hasWords);
        if (text) report(node, text);
      } else if (name && ts.isIdentifier(node.expression) && helpers.has(name)) {
        const params = helpers.get(name) ?? [];
        args.forEach((arg, i) => {
          const text = TEXT_PARAMETERS.test(params[i] ?? "") ? literalText(arg, hasWords) : null;
          if (text) report(arg, text);
        });
      }
    }
    ts.forEachChild(node, visit);
  };
  visit(file);
  return found;
}
