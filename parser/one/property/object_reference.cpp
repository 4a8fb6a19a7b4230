/*
 * Finds the ids behind an object's reference properties by counting. Properties are walked in
 * stored order and the references before the wanted one are summed; that sum is the index into the
 * object's flat id list, from which the ids are taken and resolved through the mapping. Object ids
 * and object space ids live in separate lists, so the same counting runs once per kind with a
 * different pair of types. Elements of a nested list become objects of their own by cutting their
 * share out of the parent's lists, after which the same lookups work on them.
 */
#include "parser/one/property/object_reference.h"

#include <fmt/format.h>

#include "parser/one/property/simple.h"

namespace tovrin::parser {
namespace {

using Type = PropertyValue::Type;

Error file_data_error(std::string message) {
  return make_error(ErrorKind::MalformedOneNoteFileData, std::move(message));
}

// Recurses through nested sets, because their references occupy places in the same flat list as
// those of the outer properties. With a single id, an array of 3 and a list of two sets holding
// one id each, the entries add up to 1 + 3 + 2 = 6.
std::uint64_t value_refs(const PropertyValue& value, Type single, Type many) {
  if (value.type == single) return 1;
  if (value.type == many) return value.number;
  if (value.type == Type::PropertyValues) {
    std::uint64_t sum = 0;
    for (const auto& set : value.sets)
      for (const auto& [id, inner] : set.values) sum += value_refs(inner, single, many);
    return sum;
  }
  return 0;  // a nested PropertySet value counts nothing
}

std::uint64_t entries_refs(const PropertyEntries& entries, Type single, Type many) {
  std::uint64_t sum = 0;
  for (const auto& [id, value] : entries) sum += value_refs(value, single, many);
  return sum;
}

std::string property_name(std::uint32_t wanted) {
  if (auto name = known_property_name(wanted)) return std::string(*name);
  return PropertyId{wanted}.text();
}

// If the entries are a single id, an array of 3 and then the wanted property, the result is 4. A
// wanted id that is not in the set is an error rather than the total, so callers that allow
// absence look the property up first.
ErrorOr<std::uint64_t> offset_before(std::uint32_t wanted, const Object& object, Type single, Type many) {
  // Must be the same mask and first-match rule as in find_property, or the offset would belong to
  // a different entry than the value found there.
  std::uint32_t id = wanted & 0x3FFFFFF;
  std::uint64_t sum = 0;
  for (const auto& [entry_id, value] : object.props.properties.values) {
    if (entry_id == id) return sum;
    sum += value_refs(value, single, many);
  }
  return file_data_error("no object offset for property " + property_name(wanted));
}

// The element sets of the parent's list property.
const std::vector<PropertySet>* list_sets(const Object& parent, std::uint32_t list_property) {
  const PropertyValue* value = find_property(parent, list_property);
  if (value == nullptr || value->type != Type::PropertyValues) return nullptr;
  return &value->sets;
}

// Clamps to the list instead of failing: from 3 with count 4 on a list of 5 gives the last two
// ids, and a start past the end gives none. Comparing i - from with count avoids the sum from +
// count, which could wrap.
std::vector<CompactId> take_ids(const std::vector<CompactId>& ids, std::uint64_t from, std::uint64_t count) {
  std::vector<CompactId> out;
  for (std::uint64_t i = from; i < ids.size() && i - from < count; ++i) out.push_back(ids[static_cast<std::size_t>(i)]);
  return out;
}

}  // namespace

std::uint64_t count_object_refs(const PropertyEntries& entries) {
  return entries_refs(entries, Type::ObjectId, Type::ObjectIds);
}

std::uint64_t count_object_space_refs(const PropertyEntries& entries) {
  return entries_refs(entries, Type::ObjectSpaceId, Type::ObjectSpaceIds);
}

ErrorOr<std::uint64_t> object_ref_offset(std::uint32_t wanted, const Object& object) {
  return offset_before(wanted, object, Type::ObjectId, Type::ObjectIds);
}

ErrorOr<std::uint64_t> object_space_ref_offset(std::uint32_t wanted, const Object& object) {
  return offset_before(wanted, object, Type::ObjectSpaceId, Type::ObjectSpaceIds);
}

// An absent property and an id the mapping cannot be asked for both give an empty optional; a
// wrong type or an index past the id list is an error. The range check comes before the mapping
// check, so a corrupt index is reported even for an object without a mapping.
ErrorOr<std::optional<ExGuid>> get_object_ref(std::uint32_t wanted, const Object& object) {
  const PropertyValue* value = find_property(object, wanted);
  if (value == nullptr) return std::optional<ExGuid>{};
  if (value->type != Type::ObjectId) return file_data_error("object reference is not a object id");
  std::uint64_t offset = TOVRIN_TRY(object_ref_offset(wanted, object));
  const auto& ids = object.props.object_ids;
  if (offset >= ids.size()) return file_data_error("object id index corrupt");
  if (!object.mapping) return std::optional<ExGuid>{};
  return object.mapping->get_object_id(static_cast<std::size_t>(offset), ids[static_cast<std::size_t>(offset)]);
}

// More lenient than the single lookup: a list that ends early just shortens the result, and ids
// that do not resolve are dropped. The result can therefore be shorter than the stored count, and
// its positions need not match those in the file.
ErrorOr<std::optional<std::vector<ExGuid>>> get_object_refs(std::uint32_t wanted, const Object& object) {
  const PropertyValue* value = find_property(object, wanted);
  if (value == nullptr) return std::optional<std::vector<ExGuid>>{};
  if (value->type != Type::ObjectIds) return file_data_error("object reference array is not a object id array");
  std::uint64_t offset = TOVRIN_TRY(object_ref_offset(wanted, object));
  const auto& ids = object.props.object_ids;
  std::vector<ExGuid> refs;
  for (std::uint64_t i = 0; i < value->number && offset + i < ids.size(); ++i) {
    // The mapping receives the index in the object's whole id list, not the index within this
    // array.
    auto position = static_cast<std::size_t>(offset + i);
    if (!object.mapping) break;
    if (auto id = object.mapping->get_object_id(position, ids[position])) refs.push_back(*id);
  }
  return std::optional<std::vector<ExGuid>>{std::move(refs)};
}

ErrorOr<std::optional<std::vector<CellId>>> get_object_space_refs(std::uint32_t wanted, const Object& object) {
  const PropertyValue* value = find_property(object, wanted);
  if (value == nullptr) return std::optional<std::vector<CellId>>{};
  if (value->type != Type::ObjectSpaceIds)
    return file_data_error("object space reference array is not a object id array");
  std::uint64_t offset = TOVRIN_TRY(object_space_ref_offset(wanted, object));
  const auto& ids = object.props.object_space_ids;
  std::vector<CellId> refs;
  for (std::uint64_t i = 0; i < value->number && offset + i < ids.size(); ++i) {
    if (!object.mapping) break;
    // The hint counts within this list only.
    if (auto id =
            object.mapping->get_object_space_id(static_cast<std::size_t>(i), ids[static_cast<std::size_t>(offset + i)]))
      refs.push_back(*id);
  }
  return std::optional<std::vector<CellId>>{std::move(refs)};
}

namespace {

// The element `element` of the parent's list whose references start at the given offsets.
Object nested_at(const Object& parent, JcId kind, const PropertySet& element, std::uint64_t object_offset,
                 std::uint64_t space_offset) {
  Object nested;
  nested.context_id = parent.context_id;
  nested.jc_id = kind;
  // The slice starts at the element's first reference, so offsets counted inside the nested object
  // start from zero again. Both counts come from the element itself and must cover its deeper
  // nested sets too, which the recursive count does.
  nested.props.object_ids = take_ids(parent.props.object_ids, object_offset, count_object_refs(element.values));
  nested.props.object_space_ids =
      take_ids(parent.props.object_space_ids, space_offset, count_object_space_refs(element.values));
  nested.props.properties = element;
  nested.mapping = parent.mapping;
  return nested;
}

}  // namespace

ErrorOr<Object> nested_object(const Object& parent, JcId kind, std::uint32_t list_property, std::size_t k) {
  std::uint64_t object_offset = TOVRIN_TRY(object_ref_offset(list_property, parent));
  std::uint64_t space_offset = TOVRIN_TRY(object_space_ref_offset(list_property, parent));
  const std::vector<PropertySet>* sets = list_sets(parent, list_property);
  if (sets == nullptr || k >= sets->size())
    return file_data_error("no object offset for property " + property_name(list_property));
  // Starts at the list's own offset and steps over the earlier elements. With a list offset of 2
  // and elements holding 1, 3 and 2 object ids, element 2 starts at 2 + 1 + 3 = 6 and takes two
  // ids.
  for (std::size_t i = 0; i < k; ++i) {
    object_offset += count_object_refs((*sets)[i].values);
    space_offset += count_object_space_refs((*sets)[i].values);
  }
  return nested_at(parent, kind, (*sets)[k], object_offset, space_offset);
}

// The same objects as nested_object for k = 0, 1, ..., but the offsets carry from one element to
// the next: counting the earlier elements again for each k would take time in the square of a
// list that a hostile file can make hundreds of thousands of elements long.
ErrorOr<std::vector<Object>> get_text_run_data_objects(const Object& parent, JcId kind,
                                                       const std::vector<PropertySet>& sets) {
  std::vector<Object> objects;
  // Has to precede the offset lookups, which fail when the parent has no such property; with no
  // sets that is not an error.
  if (sets.empty()) return objects;
  const std::uint32_t list_property = property_id(KnownPropertyId::TextRunData);
  std::uint64_t object_offset = TOVRIN_TRY(object_ref_offset(list_property, parent));
  std::uint64_t space_offset = TOVRIN_TRY(object_space_ref_offset(list_property, parent));
  const std::vector<PropertySet>* own = list_sets(parent, list_property);
  for (std::size_t k = 0; k < sets.size(); ++k) {
    // Only the length of the passed sets matters; the elements are read from the parent's own
    // list, since the offsets are counted there. Asking for more elements than it holds fails the
    // whole call.
    if (own == nullptr || k >= own->size())
      return file_data_error("no object offset for property " + property_name(list_property));
    const PropertySet& element = (*own)[k];
    objects.push_back(nested_at(parent, kind, element, object_offset, space_offset));
    object_offset += count_object_refs(element.values);
    space_offset += count_object_space_refs(element.values);
  }
  return objects;
}

}  // namespace tovrin::parser
