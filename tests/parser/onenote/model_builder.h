/*
 * Lets a test fill a store object by object and hand it to code that reads a OneStore. Props
 * gathers the values of one object and keeps the targets of its references in separate lists,
 * because a value holds only a count. FakeSpace::add turns a Props into an Object: it appends each
 * target to the one TableMapping that the whole FakeStore shares and gives the object a compact id
 * with the target's index there. References belong to properties by position alone, so the order
 * of calls on Props matters. A space has no roots until a test sets its content and metadata
 * fields.
 */
#pragma once
// Object spaces built in memory for the model tests: objects by ExGuid, each with its kind and its
// property set, so the real node readers and builders run over synthetic objects.
#include <bit>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "parser/one/property/known_ids.h"
#include "parser/onestore/one_store.h"

namespace tovrin::onenote::test {

using parser::CellId;
using parser::CompactId;
using parser::ExGuid;
using parser::KnownJcId;
using parser::Object;
using parser::PropertySet;
using parser::PropertyValue;
using P = parser::KnownPropertyId;

// One fixed GUID for all objects, so two ids are equal exactly when their numbers are.
inline ExGuid id(std::uint32_t n) { return ExGuid{parser::guid_constant("{0BEC7ED1-0000-4000-8000-000000000001}"), n}; }
// Uses another GUID than id(), so space_id(1) and id(1) differ although both carry the number 1.
inline CellId space_id(std::uint32_t n) {
  return CellId{ExGuid{parser::guid_constant("{5BACE000-0000-4000-8000-000000000002}"), n}, {}};
}

// One table for the whole store: compact id index i names objects[i] or spaces[i].
struct TableMapping final : parser::IdMapping {
  // Entries are appended and never taken out, since the compact ids already given to objects are
  // positions in these lists.
  std::vector<ExGuid> objects;
  std::vector<CellId> spaces;
  // An index past the end gives no id, which a reader sees as a reference that does not resolve.
  // The other argument and the rest of the compact id play no part.
  std::optional<ExGuid> get_object_id(std::size_t, CompactId c) const override {
    if (c.guid_index < objects.size()) return objects[c.guid_index];
    return std::nullopt;
  }
  std::optional<CellId> get_object_space_id(std::size_t, CompactId c) const override {
    if (c.guid_index < spaces.size()) return spaces[c.guid_index];
    return std::nullopt;
  }
};

// The properties of one object, in the order they are added.
class Props {
 public:
  explicit Props(KnownJcId kind) : kind_(static_cast<std::uint32_t>(kind)) {}
  // Takes a bare number, for kinds that have no KnownJcId or for element sets whose kind is not
  // used.
  explicit Props(std::uint32_t kind) : kind_(kind) {}

  // The type is taken as given and not compared with the type bits of the id. With a reference
  // type this sets a count without adding targets, which is how a test makes references that
  // cannot be resolved.
  Props& number(std::uint32_t property, PropertyValue::Type type, std::uint64_t value) {
    PropertyValue v;
    v.type = type;
    v.number = value;
    return put(property, std::move(v));
  }
  Props& boolean(P p, bool value) { return number(raw(p), PropertyValue::Type::Bool, value ? 1 : 0); }
  Props& u8(P p, std::uint8_t value) { return number(raw(p), PropertyValue::Type::U8, value); }
  Props& u16(P p, std::uint16_t value) { return number(raw(p), PropertyValue::Type::U16, value); }
  Props& u32(P p, std::uint32_t value) { return number(raw(p), PropertyValue::Type::U32, value); }
  Props& u64(P p, std::uint64_t value) { return number(raw(p), PropertyValue::Type::U64, value); }
  // Stored as the bits of the float: 1.0f becomes 0x3F800000.
  Props& f32(P p, float value) { return u32(p, std::bit_cast<std::uint32_t>(value)); }
  Props& bytes(P p, std::vector<std::uint8_t> value) {
    PropertyValue v;
    v.type = PropertyValue::Type::Vec;
    v.bytes = std::move(value);
    return put(raw(p), std::move(v));
  }
  // UTF-16LE, for texts of the Basic Multilingual Plane.
  Props& text(P p, std::u16string_view value) {
    std::vector<std::uint8_t> b;
    // Low byte first: U+2022 is stored as 0x22, 0x20.
    for (char16_t c : value) {
      b.push_back(static_cast<std::uint8_t>(c & 0xFF));
      b.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    return bytes(p, std::move(b));
  }
  Props& u16s(P p, const std::vector<std::uint16_t>& units) {
    std::vector<std::uint8_t> b;
    for (auto u : units) {
      b.push_back(static_cast<std::uint8_t>(u & 0xFF));
      b.push_back(static_cast<std::uint8_t>(u >> 8));
    }
    return bytes(p, std::move(b));
  }
  Props& u32s(P p, const std::vector<std::uint32_t>& values) {
    std::vector<std::uint8_t> b;
    for (auto u : values)
      for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
    return bytes(p, std::move(b));
  }
  // The number stays 0, as the parser leaves it for a single reference; the target is known only
  // by its place in the list.
  Props& ref(P p, ExGuid target) {
    object_refs_.push_back(target);
    return number(raw(p), PropertyValue::Type::ObjectId, 0);
  }
  // An empty list still adds the property, with a count of 0 and no targets.
  Props& refs(P p, const std::vector<ExGuid>& targets) {
    object_refs_.insert(object_refs_.end(), targets.begin(), targets.end());
    return number(raw(p), PropertyValue::Type::ObjectIds, targets.size());
  }
  Props& space_refs(P p, const std::vector<CellId>& targets) {
    space_refs_.insert(space_refs_.end(), targets.begin(), targets.end());
    return number(raw(p), PropertyValue::Type::ObjectSpaceIds, targets.size());
  }
  // A list of property sets (note tag states, run data); their references follow in order.
  Props& sets(P p, std::uint32_t element_id, const std::vector<Props>& elements) {
    PropertyValue v;
    v.type = PropertyValue::Type::PropertyValues;
    v.element_id = parser::PropertyId{element_id};
    // Nested sets have no reference lists of their own, so their targets move up to this object,
    // behind those added before. Calling this ahead of an earlier property's refs would hand the
    // targets to the wrong property.
    for (const Props& e : elements) {
      v.sets.push_back(e.set_);
      object_refs_.insert(object_refs_.end(), e.object_refs_.begin(), e.object_refs_.end());
      space_refs_.insert(space_refs_.end(), e.space_refs_.begin(), e.space_refs_.end());
    }
    return put(raw(p), std::move(v));
  }

  std::uint32_t kind() const { return kind_; }
  const PropertySet& set() const { return set_; }
  const std::vector<ExGuid>& object_refs() const { return object_refs_; }
  const std::vector<CellId>& space_refs() const { return space_refs_; }

 private:
  static std::uint32_t raw(P p) { return parser::property_id(p); }
  // Drops the type bits, as the parser does for its keys: 0x14001C01 is stored under 0x1C01.
  // Values are appended, so a property added twice is there twice.
  Props& put(std::uint32_t property, PropertyValue value) {
    set_.values.emplace_back(property & 0x3FFFFFF, std::move(value));
    return *this;
  }
  std::uint32_t kind_;
  PropertySet set_;
  std::vector<ExGuid> object_refs_;
  std::vector<CellId> space_refs_;
};

class FakeSpace final : public parser::ObjectSpaceAccess {
 public:
  explicit FakeSpace(std::shared_ptr<TableMapping> mapping) : mapping_(std::move(mapping)) {}
  FakeSpace& add(ExGuid object_id, const Props& props, std::optional<parser::FileBlob> data = std::nullopt) {
    Object object;
    object.jc_id = parser::JcId{props.kind()};
    object.props.properties = props.set();
    for (const ExGuid& target : props.object_refs()) {
      // The index is the table's size before the push below: with five entries present, the new
      // target gets index 5. A target named twice gets two entries.
      object.props.object_ids.push_back(CompactId{1, static_cast<std::uint32_t>(mapping_->objects.size())});
      mapping_->objects.push_back(target);
    }
    for (const CellId& target : props.space_refs()) {
      object.props.object_space_ids.push_back(CompactId{1, static_cast<std::uint32_t>(mapping_->spaces.size())});
      mapping_->spaces.push_back(target);
    }
    object.file_data = std::move(data);
    object.mapping = mapping_;
    // Adding an id again replaces the whole object, which tests use to damage or reshape a space.
    // Its old table entries stay, so the indexes of other objects still hold.
    objects_[object_id] = std::move(object);
    return *this;
  }
  // References to the object still resolve to its id, but get_object then returns null for it.
  void remove(ExGuid object_id) { objects_.erase(object_id); }
  std::optional<ExGuid> content;
  std::optional<ExGuid> metadata;

  std::string debug() const override { return "FakeSpace"; }
  const Object* get_object(const ExGuid& object_id) const override {
    auto found = objects_.find(object_id);
    return found == objects_.end() ? nullptr : &found->second;
  }
  std::optional<ExGuid> content_root() const override { return content; }
  std::optional<ExGuid> metadata_root() const override { return metadata; }

 private:
  std::shared_ptr<TableMapping> mapping_;
  std::map<ExGuid, Object> objects_;
};

class FakeStore final : public parser::OneStore {
 public:
  // mapping_ is declared ahead of root_ and so is built first; in the other order root_ would
  // receive a pointer not yet made.
  FakeStore() : mapping_(std::make_shared<TableMapping>()), root_(mapping_) {}
  FakeSpace& root() { return root_; }
  // Creates the space on first use. The map holds pointers, so a returned reference stays good
  // while more spaces are added.
  FakeSpace& space(const CellId& cell) {
    auto& slot = spaces_[cell];
    if (!slot) slot = std::make_unique<FakeSpace>(mapping_);
    return *slot;
  }
  std::string debug() const override { return "FakeStore"; }
  parser::ErrorOr<parser::StoreType> store_type() const override { return parser::StoreType::Section; }
  const parser::ObjectSpaceAccess& data_root() const override { return root_; }
  // Gives null for a space no test has asked for through space(), which stands for a page space
  // absent from the file.
  const parser::ObjectSpaceAccess* object_space(const CellId& cell) const override {
    auto found = spaces_.find(cell);
    return found == spaces_.end() ? nullptr : found->second.get();
  }

 private:
  std::shared_ptr<TableMapping> mapping_;
  FakeSpace root_;
  std::map<CellId, std::unique_ptr<FakeSpace>> spaces_;
};

}  // namespace tovrin::onenote::test
