// Builders of import text for the engine's tests.
#pragma once

#include <string>
#include <string_view>

namespace tovrin::engine::test {

inline std::string hex(std::string_view bytes) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out.push_back(digits[c >> 4]);
    out.push_back(digits[c & 15]);
  }
  return out;
}

// One import-text line: kind:indent:align:attr:dir:id:start:tags TAB marks TAB text.
inline std::string line(int kind, std::string_view text, int id = 0, std::string_view attr = "", int indent = 0,
                        std::string_view marks = "") {
  return std::to_string(kind) + ":" + std::to_string(indent) + ":0:" + hex(attr) + ":0:" + std::to_string(id) +
         ":0:\t" + std::string(marks) + "\t" + std::string(text);
}

}  // namespace tovrin::engine::test
