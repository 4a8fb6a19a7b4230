#pragma once
// References from an object's properties to other objects and object spaces. A reference-typed
// property stores no id: its ids are the next entries of the object's compact-id lists, in the
// order the referencing properties stand in the set, resolved through the object's mapping.

#include <cstdint>
#include <optional>
#include <vector>

#include "parser/errors.h"
#include "parser/ids.h"
#include "parser/one/property/known_ids.h"
#include "parser/one/property_set/property_set.h"
#include "parser/onestore/one_store.h"

namespace tovrin::parser {

using PropertyEntries = std::vector<std::pair<std::uint32_t, PropertyValue>>;

std::uint64_t count_object_refs(const PropertyEntries& entries);
std::uint64_t count_object_space_refs(const PropertyEntries& entries);

// The references of all entries before the first entry with the wanted id.
ErrorOr<std::uint64_t> object_ref_offset(std::uint32_t wanted, const Object& object);
ErrorOr<std::uint64_t> object_space_ref_offset(std::uint32_t wanted, const Object& object);

ErrorOr<std::optional<ExGuid>> get_object_ref(std::uint32_t wanted, const Object& object);
ErrorOr<std::optional<std::vector<ExGuid>>> get_object_refs(std::uint32_t wanted, const Object& object);
ErrorOr<std::optional<std::vector<CellId>>> get_object_space_refs(std::uint32_t wanted, const Object& object);

inline ErrorOr<std::optional<ExGuid>> get_object_ref(KnownPropertyId wanted, const Object& object) {
  return get_object_ref(property_id(wanted), object);
}
inline ErrorOr<std::optional<std::vector<ExGuid>>> get_object_refs(KnownPropertyId wanted, const Object& object) {
  return get_object_refs(property_id(wanted), object);
}
inline ErrorOr<std::optional<std::vector<CellId>>> get_object_space_refs(KnownPropertyId wanted, const Object& object) {
  return get_object_space_refs(property_id(wanted), object);
}

// The element at position k of the parent's PropertyValues property `list_property`, as an
// object of kind `kind` that shares the parent's mapping and carries its share of references.
ErrorOr<Object> nested_object(const Object& parent, JcId kind, std::uint32_t list_property, std::size_t k);
// One nested object per set of the parent's TextRunData list, in order.
ErrorOr<std::vector<Object>> get_text_run_data_objects(const Object& parent, JcId kind,
                                                       const std::vector<PropertySet>& sets);

}  // namespace tovrin::parser
