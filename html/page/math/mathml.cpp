/*
 * Turns a finished math tree into MathML text by walking it recursively and joining strings. The
 * entry point writes the outer element and passes the node list to the sequence writer, which
 * visits each node. A node's template asks the argument writer for its children, and that leads
 * back to the object or text writer. Text leaves are filtered, split into runs of one character
 * type and escaped on the way, so what a template gets back is finished markup and must not be
 * escaped again. No path here returns an error; features without a rendering only raise a warning.
 */
#include "html/page/math/mathml.h"

#include <string_view>
#include <utility>

#include "base/utf8.h"
#include "html/page/math/text.h"
#include "html/page/math/warnings.h"

namespace tovrin::html::math {
namespace {

constexpr std::string_view kSpace0111 = "<mspace width=\"0.111em\"></mspace>";
constexpr std::string_view kSpace0166 = "<mspace width=\"0.166em\"></mspace>";
constexpr std::string_view kSpace0222 = "<mspace width=\"0.222em\"></mspace>";
constexpr std::string_view kSpace0278 = "<mspace width=\"0.278em\"></mspace>";
constexpr std::string_view kSpace0444 = "<mspace width=\"0.444em\"></mspace>";
constexpr std::string_view kDottedSquare = "<mo>\u2B1A</mo>";
// Only the opening tag: whoever writes it must add the matching </mstyle> after the content.
constexpr std::string_view kScriptLevel1 = "<mstyle scriptlevel=\"1\" displaystyle=\"false\">";
// What an "&" of an equation's text becomes after escaping; inside an equation array it marks
// an alignment point.
constexpr std::string_view kEscapedAmpersand = "&amp;";
constexpr std::string_view kAlignMark = "<malignmark edge=\"left\"></malignmark>";

// Quotes pass through unchanged, so the result fits between tags but not inside an attribute
// value.
void append_escaped(std::string& out, char32_t c) {
  switch (c) {
    case U'&': out += "&amp;"; break;
    case U'<': out += "&lt;"; break;
    case U'>': out += "&gt;"; break;
    default: base::append_utf8(out, c);
  }
}

std::string escaped(char32_t c) {
  std::string out;
  append_escaped(out, c);
  return out;
}

std::string escaped(std::u32string_view text) {
  std::string out;
  for (char32_t c : text) append_escaped(out, c);
  return out;
}

// Must agree with close_tag. A type missing from this list would get no opening tag here but
// "</mi>" there, so a new type needs a look at both. The three types at the end have no tag of
// their own because append_run writes them by other means.
std::string_view open_tag(TextType type) {
  switch (type) {
    case TextType::Bold: return "<mi mathvariant=\"bold\">";
    case TextType::BoldItalic: return "<mi mathvariant=\"bold-italic\">";
    case TextType::BoldScript: return "<mi mathvariant=\"bold-script\">";
    case TextType::Double: return "<mi mathvariant=\"double-struck\">";
    case TextType::Fraktur: return "<mi mathvariant=\"fraktur\">";
    case TextType::FrakturBold: return "<mi mathvariant=\"bold-fraktur\">";
    case TextType::Italic: return "<mi>";
    case TextType::Monospace: return "<mi mathvariant=\"monospace\">";
    case TextType::Normal: return "<mi mathvariant=\"normal\">";
    case TextType::Number: return "<mn>";
    case TextType::Operator: return "<mo>";
    case TextType::Sans: return "<mi mathvariant=\"sans-serif\">";
    case TextType::SansBold: return "<mi mathvariant=\"sans-serif-bold\">";
    case TextType::SansBoldItalic: return "<mi mathvariant=\"sans-serif-bold-italic\">";
    case TextType::SansItalic: return "<mi mathvariant=\"sans-serif-italic\">";
    case TextType::Script: return "<mi mathvariant=\"script\">";
    case TextType::DoubleOperator:
    case TextType::Raw:
    case TextType::Space: break;
  }
  return "";
}

std::string_view close_tag(TextType type) {
  switch (type) {
    case TextType::Number: return "</mn>";
    case TextType::Operator: return "</mo>";
    case TextType::DoubleOperator:
    case TextType::Raw:
    case TextType::Space: return "";
    default: return "</mi>";
  }
}

// Writes one run of characters that share a type. Most types become one element around the whole
// run, so three digits typed as Number make a single <mn>.
void append_run(std::string& out, TextType type, std::u32string_view run) {
  switch (type) {
    case TextType::Space:
      // The characters are not written, and several spaces still make one element.
      out += kSpace0222;
      return;
    case TextType::Raw: out += escaped(run); return;
    case TextType::DoubleOperator: {
      // Differential d: written as the italic letter after a thin space.
      std::u32string letter(run);
      if (run == U"\u2145") {
        letter = U"\U0001D437";
      } else if (run == U"\u2146") {
        letter = U"\U0001D451";
      } else if (warnings_enabled()) {
        std::string text;
        for (char32_t c : run) base::append_utf8(text, c);
        emit_warning("mathml", feature_warning("double-operator mapping for " + text));
      }
      out += "<mrow>";
      out += kSpace0166;
      out += "<mi>" + escaped(letter) + "</mi></mrow>";
      return;
    }
    default:
      out += open_tag(type);
      out += escaped(run);
      out += close_tag(type);
  }
}

// Left and right differ for two kinds: kind 6 has space only before the content and kind 1 only
// after it. Kinds 2, 3 and 4 are the same on both sides.
std::string_view box_space_left(unsigned kind) {
  switch (kind) {
    case 2: return kSpace0222;
    case 3: return kSpace0278;
    case 4: return kSpace0444;
    case 6: return kSpace0111;
    default: return "";
  }
}

std::string_view box_space_right(unsigned kind) {
  switch (kind) {
    case 1: return kSpace0166;
    case 2: return kSpace0222;
    case 3: return kSpace0278;
    case 4: return kSpace0444;
    default: return "";
  }
}

// Each option wraps the result of the one before, so the order of the steps sets the nesting:
// alignment mark innermost, then spacing, script level, and the no-break row outermost. Without
// options the content is returned bare.
std::string render_box(const node::Box& box) {
  std::string s = mathml_render_argument(box.base);
  if (!box.options) return s;
  const BoxOptions& o = *box.options;
  if (o.alignment_point) s = "<mrow><malignmark/>" + s + "</mrow>";
  // The spacing bits are still at their place in the byte: 0x0C shifted down by two is kind 3,
  // which puts 0.278em on both sides. Kinds 0, 5 and 7 add nothing, not even the row.
  const unsigned kind = o.spacing >> 2;
  if (kind == 1 || kind == 2 || kind == 3 || kind == 4 || kind == 6) {
    s = "<mrow>" + std::string(box_space_left(kind)) + s + std::string(box_space_right(kind)) + "</mrow>";
  }
  // The sizes are compared as whole values, not as separate bits, so 0x60 matches neither line and
  // leaves the script level alone.
  if (o.size == 0x20) s = std::string(kScriptLevel1) + s + "</mstyle>";
  if (o.size == 0x40) s = "<mstyle scriptlevel=\"2\" displaystyle=\"false\">" + s + "</mstyle>";
  if (o.no_break) s = "<mrow linebreak=\"nobreak\">" + s + "</mrow>";
  return s;
}

// For scripts after the base: an empty one shows as a dotted square, where the plain argument
// writer would give an empty <mi>.
std::string script_or_square(const NodeList& script) {
  return script.empty() ? std::string(kDottedSquare) : mathml_render_argument(script);
}

// For scripts before the base. <mmultiscripts> reads its children by position in pairs, so an
// empty script must still fill its place.
std::string script_or_none(const NodeList& script) {
  return script.empty() ? std::string("<none/>") : mathml_render_argument(script);
}

// A missing bracket character drops its whole <mo>, which allows one-sided brackets. The size text
// carries its own leading space and may be empty, so it can be joined straight to the tag name.
std::string render_brackets(const node::Brackets& b) {
  const std::string size = mathml_bracket_size(b.size);
  std::string out = "<mrow>";
  if (b.open) out += "<mo" + size + ">" + escaped(*b.open) + "</mo>";
  out += mathml_render_argument(b.content);
  if (b.close) out += "<mo" + size + ">" + escaped(*b.close) + "</mo>";
  return out + "</mrow>";
}

std::string render_brackets_with_seps(const node::BracketsWithSeps& b) {
  const std::string size = mathml_bracket_size(b.size);
  const std::string fence = "<mo symmetric=\"true\"" + size + ">";
  const std::string separator =
      "<mo stretchy=\"true\" symmetric=\"true\"" + size + ">" + escaped(b.separator) + "</mo>";
  std::string out = "<mrow>";
  if (b.open) out += fence + escaped(*b.open) + "</mo>";
  // The separator goes before each item but the first: three items get two separators, and an
  // empty list leaves only the fences.
  for (std::size_t i = 0; i < b.items.size(); ++i) {
    if (i > 0) out += separator;
    out += mathml_render_argument(b.items[i]);
  }
  if (b.close) out += fence + escaped(*b.close) + "</mo>";
  return out + "</mrow>";
}

std::string render_equation_array(const node::EquationArray& e) {
  // The alignment does not change the markup; it is only reported.
  if (e.align && warnings_enabled()) emit_warning("mathml", feature_warning("equation-array alignment"));
  std::string rows;
  for (const NodeList& row : e.rows) rows += "<mtr><mtd>" + mathml_render_argument(row) + "</mtd></mtr>";
  // Every "&" of the rows' text was escaped on the way out; each one marks an alignment point.
  std::string out = "<mtable>";
  std::size_t from = 0;
  // The search resumes behind each match, so replaced text is not read twice. Text "&amp;" in the
  // equation was escaped to "&amp;amp;": its first five characters become a mark and the "amp;"
  // left over stays as text.
  for (std::size_t at; (at = rows.find(kEscapedAmpersand, from)) != std::string::npos;
       from = at + kEscapedAmpersand.size()) {
    out.append(rows, from, at - from);
    out += kAlignMark;
  }
  out.append(rows, from);
  return out + "</mtable>";
}

// Cells arrive as one flat list in row order and are cut into rows here.
std::string render_matrix(const node::Matrix& m) {
  std::string_view rowalign;
  // The alignment is optional, and comparing an unset one with a number is false, so no alignment
  // means no attribute and no placeholders.
  if (m.align == 1) rowalign = " rowalign=\"top\"";
  if (m.align == 3) rowalign = " rowalign=\"bottom\"";
  const bool placeholders = m.align == 8;
  std::string_view open, close;
  switch (m.brackets) {
    case MatrixBrackets::Parentheses:
      open = "(";
      close = ")";
      break;
    case MatrixBrackets::Bars: open = close = "|"; break;
    case MatrixBrackets::DoubleBars: open = close = "\u2016"; break;
    case MatrixBrackets::None: break;
  }
  // Used both for a cell that is present but empty and for the padding of a short last row.
  const std::string_view empty_cell = placeholders ? "<mtd><mo>\u25A1</mo></mtd>" : "<mtd></mtd>";
  // A matrix that claims no columns has all its cells in one row.
  const std::size_t width = m.columns != 0 ? m.columns : m.cells.size();
  std::string rows;
  // The step cannot be zero inside the loop: zero columns make the width the cell count, and with
  // no cells the loop does not start. Five cells in three columns give two rows, starting at cells
  // 0 and 3.
  for (std::size_t first = 0; first < m.cells.size(); first += width) {
    rows += "<mtr>";
    for (std::size_t i = first; i < first + width; ++i) {
      // The inner loop runs to the full width, so the index can pass the end of the list; the
      // bound must be tested before the cell is read. With five cells and three columns, index 5
      // becomes an empty cell.
      if (i < m.cells.size() && !m.cells[i].empty()) {
        rows += "<mtd>" + mathml_render_argument(m.cells[i]) + "</mtd>";
      } else {
        rows += empty_cell;
      }
    }
    rows += "</mtr>";
  }
  std::string out = "<mrow><mo>";
  out += open;
  out += "</mo><mtable columnspacing=\"0.8em\"";
  out += rowalign;
  out += ">" + rows + "</mtable><mo>";
  out += close;
  return out + "</mo></mrow>";
}

// Writes the operator with its limits, then the base, in one row. The option byte 0x8A on a sum
// with an empty lower limit is split by the parser into location 2, flag 0x08 and grow true; here
// that gives a stretchy operator, a white square as lower limit and limits at the side.
std::string render_nary(const node::Nary& n) {
  std::string op;
  std::string lower;
  std::string upper;
  // The operator alone puts the limits of integrals at the side; the options below can add to this
  // but not take it back.
  bool side = is_integral_operator(n.op);
  if (!n.options) {
    op = "<mo>" + escaped(n.op) + "</mo>";
    lower = mathml_render_argument(n.lower_limit);
    upper = mathml_render_argument(n.upper_limit);
  } else {
    const NaryOptions& o = *n.options;
    // Tests whether grow is set, not its value: unset leaves the stretchy attribute out, while a
    // set false writes it as "false".
    if (!o.grow) {
      op = "<mo>";
    } else {
      op = *o.grow ? "<mo stretchy=\"true\">" : "<mo stretchy=\"false\">";
    }
    op += escaped(n.op) + "</mo>";
    constexpr std::string_view kWhiteSquare = "<mrow><mo>\u25A1</mo></mrow>";
    lower =
        (o.flags & 0x08) && n.lower_limit.empty() ? std::string(kWhiteSquare) : mathml_render_argument(n.lower_limit);
    upper =
        (o.flags & 0x10) && n.upper_limit.empty() ? std::string(kWhiteSquare) : mathml_render_argument(n.upper_limit);
    // The swap comes after the placeholders are chosen, because flags 0x08 and 0x10 refer to the
    // limits as stored. A placeholder for an empty lower limit therefore moves to the upper place
    // with the swap.
    if (o.flags & 0x04) std::swap(lower, upper);
    side = side || o.limit_location == 2 || o.limit_location == 3;
  }
  // Both elements take operator, lower and upper in the same order, so only the name has to
  // change.
  const std::string_view name = side ? "msubsup" : "munderover";
  std::string out = "<mrow><";
  out += name;
  out += ">" + op + lower + upper + "</";
  out += name;
  return out + ">" + mathml_render_argument(n.base) + "</mrow>";
}

// Combines what the kind implies with what the display bits ask for; a bit can add an effect but
// not remove one of the kind. Kind Phantom with display 0x15 is visible (0x01), zero in height
// (0x04) and transparent (0x10), so it gets a transparent <mstyle> inside an <mpadded height="0">.
std::string render_phantom(const node::Phantom& p) {
  const unsigned kind = static_cast<unsigned>(p.kind);
  const unsigned d = p.display.value_or(0);
  // The smash kinds 3 to 6 show their content; the phantom kinds 0 to 2 hide it unless bit 0x01 is
  // set.
  const bool visible = (kind >= 3 && kind <= 6) || (d & 0x01);
  const bool transparent = d & 0x10;
  const bool zero_width = kind == 2 || kind == 5 || (d & 0x02);
  const bool zero_height = kind == 1 || kind == 3 || kind == 6 || (d & 0x04);
  const bool zero_depth = kind == 1 || kind == 4 || kind == 6 || (d & 0x08);
  std::string s = mathml_render_argument(p.base);
  // Transparency matters only for visible content, since <mphantom> already hides it while keeping
  // its room.
  if (!visible) {
    s = "<mphantom>" + s + "</mphantom>";
  } else if (transparent) {
    s = "<mstyle mathcolor=\"transparent\">" + s + "</mstyle>";
  }
  // The padding goes outside the hiding element, so the zeroed dimensions apply to hidden content
  // as well.
  if (zero_width || zero_height || zero_depth) {
    std::string tag = "<mpadded";
    if (zero_width) tag += " width=\"0\"";
    if (zero_height) tag += " height=\"0\"";
    if (zero_depth) tag += " depth=\"0\"";
    s = tag + ">" + s + "</mpadded>";
  }
  return s;
}

// The unslashed form sets the parts as a raised numerator and a lowered denominator around the
// slash. The scripts hang on an empty <mrow/>, because <msup> and <msub> require a base as their
// first child.
std::string render_slashed_fraction(const node::SlashedFraction& f) {
  if (f.slashed) {
    return mathml_render_argument(f.numerator) + "<mo>\u2044</mo>" + mathml_render_argument(f.denominator);
  }
  return "<mrow><msup><mrow/>" + std::string(kScriptLevel1) + mathml_render_argument(f.numerator) +
         "</mstyle></msup><mo>\u2044</mo><msub><mrow/>" + std::string(kScriptLevel1) +
         mathml_render_argument(f.denominator) + "</mstyle></msub></mrow>";
}

// The position tells where the character or the base lies. "Base below" (2) means the character is
// above, so it shares <mover> with position 1; positions 0 and 3 put the character underneath.
std::string render_stretch_stack(const node::StretchStack& s) {
  const std::string name = s.position == 1 || s.position == 2 ? "mover" : "munder";
  return "<" + name + " accent=\"true\">" + mathml_render_argument(s.base) + "<mo>" + escaped(s.stretch) + "</mo></" +
         name + ">";
}

// Visitor over the node kinds, with one overload for each. A kind added to the variant without an
// overload here stops std::visit from compiling.
struct ObjectWriter {
  std::string operator()(const node::Text& t) const { return mathml_render_text(t.text); }
  std::string operator()(const node::Accent& a) const {
    return "<mover accent=\"true\">" + arg(a.base) + "<mo>" + escaped(a.accent) + "</mo></mover>";
  }
  std::string operator()(const node::Box& b) const { return render_box(b); }
  std::string operator()(const node::BoxedFormula& b) const {
    if (b.align && warnings_enabled()) {
      emit_warning("mathml",
                   "Math feature not implemented: boxed-formula alignment. Please provide a sample at "
                   "the project's issue tracker.");
    }
    return "<menclose notation=\"box\">" + arg(b.base) + "</menclose>";
  }
  std::string operator()(const node::Brackets& b) const { return render_brackets(b); }
  std::string operator()(const node::BracketsWithSeps& b) const { return render_brackets_with_seps(b); }
  std::string operator()(const node::EquationArray& e) const { return render_equation_array(e); }
  std::string operator()(const node::Fraction& f) const {
    return "<mfrac>" + arg(f.numerator) + arg(f.denominator) + "</mfrac>";
  }
  std::string operator()(const node::FunctionApply& f) const {
    return arg(f.function) + "<mo>\u2061</mo>" + arg(f.argument);
  }
  // The base comes first, then an empty pair for the scripts after it; what follows <mprescripts/>
  // is the subscript and superscript placed before the base.
  std::string operator()(const node::LeftSubSup& l) const {
    return "<mmultiscripts>" + arg(l.base) + "<none/><none/><mprescripts/>" + script_or_none(l.subscript) +
           script_or_none(l.superscript) + "</mmultiscripts>";
  }
  std::string operator()(const node::LowerLimit& l) const {
    return "<munder>" + arg(l.base) + arg(l.limit) + "</munder>";
  }
  std::string operator()(const node::Matrix& m) const { return render_matrix(m); }
  std::string operator()(const node::Nary& n) const { return render_nary(n); }
  std::string operator()(const node::Overbar& o) const {
    return "<mover accent=\"true\">" + arg(o.base) + "<mo>\u00AF</mo></mover>";
  }
  std::string operator()(const node::Phantom& p) const { return render_phantom(p); }
  // <mroot> wants the radicand first and the degree second, the reverse of the order in the node.
  // An empty degree still writes an empty <mi>, which keeps the two children.
  std::string operator()(const node::Radical& r) const {
    return "<mroot>" + arg(r.radicand) + arg(r.degree) + "</mroot>";
  }
  std::string operator()(const node::SlashedFraction& f) const { return render_slashed_fraction(f); }
  std::string operator()(const node::Stack& s) const {
    return "<mtable><mtr><mtd>" + arg(s.top) + "</mtd></mtr><mtr><mtd>" + arg(s.bottom) + "</mtd></mtr></mtable>";
  }
  std::string operator()(const node::StretchStack& s) const { return render_stretch_stack(s); }
  std::string operator()(const node::Subscript& s) const {
    return "<msub>" + arg(s.base) + script_or_square(s.subscript) + "</msub>";
  }
  // The aligned flag only raises a warning; both settings give the same <msubsup>.
  std::string operator()(const node::SubSup& s) const {
    if (s.aligned && warnings_enabled()) emit_warning("mathml", feature_warning("sub-sup alignment"));
    return "<msubsup>" + arg(s.base) + script_or_square(s.subscript) + script_or_square(s.superscript) + "</msubsup>";
  }
  std::string operator()(const node::Superscript& s) const {
    return "<msup>" + arg(s.base) + script_or_square(s.superscript) + "</msup>";
  }
  std::string operator()(const node::Underbar& u) const {
    return "<munder accentunder=\"true\">" + arg(u.base) + "<mo>_</mo></munder>";
  }
  std::string operator()(const node::UpperLimit& u) const {
    return "<mover>" + arg(u.base) + arg(u.limit) + "</mover>";
  }

  static std::string arg(const NodeList& argument) { return mathml_render_argument(argument); }
};

}  // namespace

// Without the display flag the attribute is left out, which means inline by the MathML default.
ErrorOr<std::string> render_mathml(NodeList nodes, bool display) {
  std::string out = "<math xmlns=\"http://www.w3.org/1998/Math/MathML\"";
  if (display) out += " display=\"block\"";
  out += ">";
  // Uses the sequence writer rather than the argument writer, so an empty equation gives an empty
  // <math> without the <mi> that stands for an empty argument.
  out += mathml_render_sequence(nodes);
  out += "</math>";
  return out;
}

std::string mathml_render_sequence(const NodeList& nodes) {
  std::string out;
  for (const MathNode& node : nodes) out += mathml_render_object(node);
  return out;
}

// Elements such as <mfrac> count their children, so an empty argument must still write something.
// Several nodes are grouped in a row to count as one child.
std::string mathml_render_argument(const NodeList& argument) {
  if (argument.empty()) return "<mi></mi>";
  if (argument.size() == 1) {
    // One text node can become several elements, for example a number and an operator, so it needs
    // the row even when it is alone.
    if (const auto* text = std::get_if<node::Text>(&argument.front().kind)) {
      return "<mrow>" + mathml_render_text(text->text) + "</mrow>";
    }
    return mathml_render_object(argument.front());
  }
  return "<mrow>" + mathml_render_sequence(argument) + "</mrow>";
}

// Cuts the filtered text into the longest runs of one type. If the classifier calls the digits
// Number and the plus sign Operator, "12+3" becomes <mn>12</mn><mo>+</mo><mn>3</mn>.
std::string mathml_render_text(std::string_view text) {
  const std::string filtered = filter_math_text(text);
  std::string out;
  std::u32string run;
  // The starting value is not used: the type is set with the first character, before any run is
  // written.
  TextType run_type = TextType::Italic;
  base::for_each_code_point(filtered, [&](char32_t c) {
    const TextType type = classify_math_char(c);
    // A change of type writes the collected run under its old type, so this must happen before the
    // type is updated below.
    if (!run.empty() && type != run_type) {
      append_run(out, run_type, run);
      run.clear();
    }
    run_type = type;
    run += c;
  });
  // The loop writes a run only when the next one begins, so the last run is still pending here.
  if (!run.empty()) append_run(out, run_type, run);
  return out;
}

// Recursion goes as deep as the tree. Trees from the parser are bounded by its nesting limit; a
// tree built another way has to keep such a bound itself.
std::string mathml_render_object(const MathNode& node) { return std::visit(ObjectWriter{}, node.kind); }

// Equal minimum and maximum pin the bracket to one size. Above 1em each step is 1.25 times the one
// before: 1.25, 1.5625, 1.953125 and 2.4414063.
std::string mathml_bracket_size(BracketSize size) {
  if (!size) return "";
  std::string_view em;
  switch (*size) {
    case 0x20: em = "1.25em"; break;
    case 0x40: em = "1em"; break;
    case 0x60: em = "1.5625em"; break;
    case 0xA0: em = "1.953125em"; break;
    case 0xE0: em = "2.4414063em"; break;
    // The parser lets the same five values through, so a size added there needs a case here or it
    // has no effect.
    default: return "";
  }
  std::string out = " minsize=\"";
  out += em;
  out += "\" maxsize=\"";
  out += em;
  return out + "\"";
}

bool is_integral_operator(char32_t c) { return (c >= 0x222B && c <= 0x2230) || c == 0x2A0C; }

}  // namespace tovrin::html::math
