// A drawing of an imported page (inline SVG of pen strokes) made into a picture: the SVG is written
// anew from the shapes and paint attributes it holds, so nothing but drawing survives (no script,
// no event handler, no outside reference), and it becomes an image line with its size.

const SHAPES = new Set(["svg", "g", "path", "polyline", "polygon", "line", "circle", "ellipse", "rect"]);
const PAINT = new Set([
  "d",
  "points",
  "x1",
  "y1",
  "x2",
  "y2",
  "cx",
  "cy",
  "r",
  "rx",
  "ry",
  "x",
  "y",
  "width",
  "height",
  "transform",
  "fill",
  "fill-rule",
  "fill-opacity",
  "stroke",
  "stroke-width",
  "stroke-linecap",
  "stroke-linejoin",
  "stroke-opacity",
  "stroke-miterlimit",
  "opacity",
]);
// Numbers, colours by name, hex or rgb(), and path letters: nothing that can name another resource.
const SAFE_VALUE = /^[#\w\s.,()%+-]*$/;

const MAX_WIDTH = 720;

function numberList(text: string | null): number[] {
  return (text ?? "")
    .trim()
    .split(/[\s,]+/)
    .map(Number)
    .filter((n) => Number.isFinite(n));
}

function stylePx(style: string, name: string): number | undefined {
  const m = new RegExp(`(?:^|;)\\s*${name}\\s*:\\s*([\\d.]+)px`, "i").exec(style);
  const n = m ? Number(m[1]) : NaN;
  return n > 0 ? n : undefined;
}

function writeShape(el: Element): string {
  const name = el.localName;
  if (!SHAPES.has(name)) return "";
  let out = `<${name}`;
  for (const attr of Array.from(el.attributes)) {
    if (!PAINT.has(attr.name) || !SAFE_VALUE.test(attr.value) || /url\s*\(/i.test(attr.value)) continue;
    out += ` ${attr.name}="${attr.value}"`;
  }
  const inner = Array.from(el.children).map(writeShape).join("");
  return inner ? `${out}>${inner}</${name}>` : `${out}/>`;
}

function base64Utf8(text: string): string {
  const bytes = new TextEncoder().encode(text);
  let binary = "";
  for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(binary);
}

interface InkPicture {
  svg: string;
  width: number;
  height: number;
  /** The handwriting's recognised words, when the page had them. */
  alt: string;
}

/** The drawing as a stand-alone SVG with its pixel size; null when it draws nothing. */
export function inkPicture(svg: Element): InkPicture | null {
  const shapes = Array.from(svg.children).map(writeShape).join("");
  if (!shapes) return null;
  const box = numberList(svg.getAttribute("viewBox"));
  const style = svg.getAttribute("style") ?? "";
  const width = stylePx(style, "width") ?? (Number(svg.getAttribute("width")) || box[2]);
  const height = stylePx(style, "height") ?? (Number(svg.getAttribute("height")) || box[3]);
  if (!(width > 0) || !(height > 0)) return null;
  const viewBox = box.length === 4 && box[2] > 0 && box[3] > 0 ? box.join(" ") : `0 0 ${width} ${height}`;
  const w = Math.ceil(width);
  const h = Math.ceil(height);
  const alt = Array.from(svg.children)
    .filter((c) => c.localName === "title")
    .map((t) => t.textContent ?? "")
    .join(" ")
    .replace(/\s+/g, " ")
    .trim();
  return {
    svg: `<svg xmlns="http://www.w3.org/2000/svg" viewBox="${viewBox}" width="${w}" height="${h}">${shapes}</svg>`,
    width: w,
    height: h,
    alt,
  };
}

const quote = (s: string) =>
  s.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;").replace(/"/g, "&quot;");

/** The image element of a drawing; its SVG travels as a data address until it is stored. */
export function inkImageHtml(picture: InkPicture): string {
  const displayWidth = Math.min(picture.width, MAX_WIDTH);
  const displayHeight = Math.max(1, Math.round((displayWidth * picture.height) / picture.width));
  return (
    `<img src="data:image/svg+xml;base64,${base64Utf8(picture.svg)}" alt="${quote(picture.alt)}" width="${displayWidth}" ` +
    `height="${displayHeight}" data-iw="${picture.width}" data-ih="${picture.height}">`
  );
}
