/*
 * Builds two constant tables from the lists in the header and searches them from front to back, so
 * list order decides between entries that match alike.
 */
#include "parser/one/property/known_ids.h"

#include <algorithm>
#include <iterator>

namespace tovrin::parser {

namespace {

struct JcIdName {
  KnownJcId id;
  std::string_view name;
};
constexpr JcIdName kJcIds[] = {
#define TOVRIN_NAME_ENTRY(name, value) {KnownJcId::name, #name},
    TOVRIN_KNOWN_JCIDS(TOVRIN_NAME_ENTRY)
#undef TOVRIN_NAME_ENTRY
};

struct PropertyName {
  std::uint32_t id;
  std::string_view name;
};
constexpr PropertyName kProperties[] = {
#define TOVRIN_NAME_ENTRY(name, value) {value, #name},
    TOVRIN_KNOWN_PROPERTY_IDS(TOVRIN_NAME_ENTRY)
#undef TOVRIN_NAME_ENTRY
};

}  // namespace

std::optional<KnownJcId> known_jcid(JcId id) {
  for (const auto& entry : kJcIds)
    if (static_cast<std::uint32_t>(entry.id) == id.value) return entry.id;
  return std::nullopt;
}

// A value cast from a number outside the list gives an empty view.
std::string_view known_jcid_name(KnownJcId id) {
  for (const auto& entry : kJcIds)
    if (entry.id == id) return entry.name;
  return {};
}

std::optional<std::string_view> known_property_name(std::uint32_t property_id) {
  // Masking both sides ignores the upper six bits: 0x88001C04 still finds Bold, listed as
  // 0x08001C04.
  for (const auto& entry : kProperties)
    if ((entry.id & 0x3FFFFFF) == (property_id & 0x3FFFFFF)) return entry.name;
  return std::nullopt;
}

}  // namespace tovrin::parser
