#pragma once
// Writing a string as a JSON string literal, shared by the engine and the core. No dependency
// beyond the standard library.
#include <string>
#include <string_view>

namespace tovrin::base {

// How a control character without a short escape is written: JSON's "\u001f", or the "\u{1f}"
// of the messages that quote a value.
enum class ControlEscape { Json, Braced };

// The escape of byte `c` inside a quoted string, or an empty view when the byte stands as it is;
// `buffer` holds a \u escape. Quotes, backslashes and control characters are escaped; with
// ControlEscape::Braced only line feed, carriage return and tab keep short forms.
inline std::string_view json_escape(unsigned char c, char (&buffer)[8], ControlEscape control = ControlEscape::Json) {
  switch (c) {
    case '"': return "\\\"";
    case '\\': return "\\\\";
    case '\n': return "\\n";
    case '\r': return "\\r";
    case '\t': return "\\t";
    default: break;
  }
  if (c >= 0x20) return {};
  static constexpr char kDigits[] = "0123456789abcdef";
  if (control == ControlEscape::Json) {
    if (c == '\b') return "\\b";
    if (c == '\f') return "\\f";
    buffer[0] = '\\', buffer[1] = 'u', buffer[2] = '0', buffer[3] = '0';
    buffer[4] = kDigits[c >> 4], buffer[5] = kDigits[c & 15];
    return {buffer, 6};
  }
  std::size_t n = 0;
  buffer[n++] = '\\', buffer[n++] = 'u', buffer[n++] = '{';
  if (c >= 16) buffer[n++] = kDigits[c >> 4];
  buffer[n++] = kDigits[c & 15];
  buffer[n++] = '}';
  return {buffer, n};
}

// Appends `text` in double quotes, escaped as json_escape says.
inline void append_quoted(std::string& out, std::string_view text, ControlEscape control = ControlEscape::Json) {
  out.push_back('"');
  char buffer[8];
  std::size_t plain = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::string_view escape = json_escape(static_cast<unsigned char>(text[i]), buffer, control);
    if (escape.empty()) continue;
    out.append(text.substr(plain, i - plain));
    out.append(escape);
    plain = i + 1;
  }
  out.append(text.substr(plain));
  out.push_back('"');
}

}  // namespace tovrin::base
