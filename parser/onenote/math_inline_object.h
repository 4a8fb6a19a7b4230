#pragma once
// The math object that OneNote stores with every math-formatted text run: which construct the run
// belongs to and the construct's few properties. A plain value, copied freely.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tovrin::onenote {

// The stored values are those of the file format; only these 26 exist.
enum class MathObjectType : std::uint32_t {
  SimpleText = 0,
  Accent = 10,
  Box = 11,
  BoxedFormula = 12,
  Brackets = 13,
  BracketsWithSeps = 14,
  EquationArray = 15,
  Fraction = 16,
  FunctionApply = 17,
  LeftSubSup = 18,
  LowerLimit = 19,
  Matrix = 20,
  Nary = 21,
  OpChar = 22,
  Overbar = 23,
  Phantom = 24,
  Radical = 25,
  SlashedFraction = 26,
  Stack = 27,
  StretchStack = 28,
  Subscript = 29,
  SubSup = 30,
  Superscript = 31,
  Underbar = 32,
  UpperLimit = 33,
  PlainText = 0x90000000,
};

inline constexpr std::array<MathObjectType, 26> kMathObjectTypes = {
    MathObjectType::SimpleText,    MathObjectType::Accent,       MathObjectType::Box,
    MathObjectType::BoxedFormula,  MathObjectType::Brackets,     MathObjectType::BracketsWithSeps,
    MathObjectType::EquationArray, MathObjectType::Fraction,     MathObjectType::FunctionApply,
    MathObjectType::LeftSubSup,    MathObjectType::LowerLimit,   MathObjectType::Matrix,
    MathObjectType::Nary,          MathObjectType::OpChar,       MathObjectType::Overbar,
    MathObjectType::Phantom,       MathObjectType::Radical,      MathObjectType::SlashedFraction,
    MathObjectType::Stack,         MathObjectType::StretchStack, MathObjectType::Subscript,
    MathObjectType::SubSup,        MathObjectType::Superscript,  MathObjectType::Underbar,
    MathObjectType::UpperLimit,    MathObjectType::PlainText,
};

// The type's name, which is also its form in every message.
constexpr std::string_view math_object_type_name(MathObjectType type) {
  switch (type) {
    case MathObjectType::SimpleText: return "SimpleText";
    case MathObjectType::Accent: return "Accent";
    case MathObjectType::Box: return "Box";
    case MathObjectType::BoxedFormula: return "BoxedFormula";
    case MathObjectType::Brackets: return "Brackets";
    case MathObjectType::BracketsWithSeps: return "BracketsWithSeps";
    case MathObjectType::EquationArray: return "EquationArray";
    case MathObjectType::Fraction: return "Fraction";
    case MathObjectType::FunctionApply: return "FunctionApply";
    case MathObjectType::LeftSubSup: return "LeftSubSup";
    case MathObjectType::LowerLimit: return "LowerLimit";
    case MathObjectType::Matrix: return "Matrix";
    case MathObjectType::Nary: return "Nary";
    case MathObjectType::OpChar: return "OpChar";
    case MathObjectType::Overbar: return "Overbar";
    case MathObjectType::Phantom: return "Phantom";
    case MathObjectType::Radical: return "Radical";
    case MathObjectType::SlashedFraction: return "SlashedFraction";
    case MathObjectType::Stack: return "Stack";
    case MathObjectType::StretchStack: return "StretchStack";
    case MathObjectType::Subscript: return "Subscript";
    case MathObjectType::SubSup: return "SubSup";
    case MathObjectType::Superscript: return "Superscript";
    case MathObjectType::Underbar: return "Underbar";
    case MathObjectType::UpperLimit: return "UpperLimit";
    case MathObjectType::PlainText: return "PlainText";
  }
  return "?";
}

// The type stored as `value`, or none when the value names no type (the reader refuses such a run).
constexpr std::optional<MathObjectType> math_object_type_from_value(std::uint32_t value) {
  for (MathObjectType type : kMathObjectTypes) {
    if (static_cast<std::uint32_t>(type) == value) return type;
  }
  return std::nullopt;
}

// `char` is a keyword, so the three character properties are char_, char1 and char2; messages
// still call the first one "char". Characters are Unicode scalar values.
struct MathInlineObject {
  MathObjectType object_type = MathObjectType::SimpleText;
  std::uint32_t arg_count = 0;
  std::optional<std::uint8_t> column;
  std::optional<std::uint8_t> align;
  std::optional<char32_t> char_;
  std::optional<char32_t> char1;
  std::optional<char32_t> char2;

  friend bool operator==(const MathInlineObject&, const MathInlineObject&) = default;
};

}  // namespace tovrin::onenote
