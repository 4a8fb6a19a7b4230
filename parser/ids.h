#pragma once
// The identifiers of OneNote files: GUIDs, extended GUIDs, compact ids, cell ids and object kinds.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "parser/errors.h"

namespace tovrin::parser {

// 16 bytes in canonical order: the order in which the text form spells them.
struct Guid {
  std::array<std::uint8_t, 16> bytes{};

  bool is_nil() const;
  // "{7B5C52E4-D88C-4DA7-AEB1-5378D02996D3}"
  std::string text() const;
  std::string debug() const { return "Guid " + text(); }
  auto operator<=>(const Guid&) const = default;
};

// The 8-4-4-4-12 hexadecimal form, with or without braces, digits in either case.
ErrorOr<Guid> guid_from_text(std::string_view text);
// For the reader's own constants, which are well formed.
Guid guid_constant(std::string_view text);

struct ExGuid {
  Guid guid;
  std::uint32_t value = 0;

  bool is_nil() const { return guid.is_nil() && value == 0; }
  // "ExGuid {{7B5C52E4-...}, 3}"
  std::string text() const;
  std::string debug() const;
  auto operator<=>(const ExGuid&) const = default;
};

struct CompactId {
  std::uint8_t n = 0;
  std::uint32_t guid_index = 0;  // 24 bits significant

  static CompactId from_u32(std::uint32_t word) { return CompactId{static_cast<std::uint8_t>(word & 0xFF), word >> 8}; }
  std::string debug() const;
  auto operator<=>(const CompactId&) const = default;
};

// Names an object space: the desktop form fills only `first`.
struct CellId {
  ExGuid first;
  ExGuid second;
  std::string debug() const;
  auto operator<=>(const CellId&) const = default;
};

// An object kind (JCID), held as the raw number.
struct JcId {
  std::uint32_t value = 0;
  // "JcId(0x0006000B)"
  std::string text() const;
  auto operator<=>(const JcId&) const = default;
};

}  // namespace tovrin::parser

template <>
struct std::hash<tovrin::parser::Guid> {
  std::size_t operator()(const tovrin::parser::Guid& guid) const noexcept;
};
template <>
struct std::hash<tovrin::parser::ExGuid> {
  std::size_t operator()(const tovrin::parser::ExGuid& id) const noexcept {
    return std::hash<tovrin::parser::Guid>{}(id.guid) * 31 + id.value;
  }
};
