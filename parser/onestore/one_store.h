#pragma once
// What the document model sees of a parsed OneNote file, whichever storage form it had: the
// store, its object spaces and their objects. The desktop revision store and the packaged
// (FSSHTTPB) store each implement these interfaces.
#include <memory>
#include <optional>
#include <string>

#include "parser/errors.h"
#include "parser/ids.h"
#include "parser/one/property_set/property_set.h"
#include "parser/onestore/shared/file_blob.h"

namespace tovrin::parser {

enum class StoreType { TableOfContents, Section };

// Turns the compact ids of an object's property set into identifiers. `hint` is the position of
// the reference in the object's reference list; only the packaged form uses it. A failed lookup
// gives nothing, never an error.
class IdMapping {
 public:
  virtual ~IdMapping() = default;
  virtual std::optional<ExGuid> get_object_id(std::size_t hint, CompactId id) const = 0;
  virtual std::optional<CellId> get_object_space_id(std::size_t hint, CompactId id) const = 0;
};

struct Object {
  ExGuid context_id;
  JcId jc_id;
  ObjectPropSet props;
  std::optional<FileBlob> file_data;
  std::shared_ptr<const IdMapping> mapping;

  // "Object { id: PageNode, file_data: ..., props: ... }"
  std::string debug() const;
};

class ObjectSpaceAccess {
 public:
  virtual ~ObjectSpaceAccess() = default;
  virtual std::string debug() const = 0;
  // Borrowed from the object space; valid as long as the store.
  virtual const Object* get_object(const ExGuid& id) const = 0;
  virtual std::optional<ExGuid> content_root() const = 0;
  virtual std::optional<ExGuid> metadata_root() const = 0;
};

class OneStore {
 public:
  virtual ~OneStore() = default;
  virtual std::string debug() const = 0;
  virtual ErrorOr<StoreType> store_type() const = 0;
  // The default object space; always present.
  virtual const ObjectSpaceAccess& data_root() const = 0;
  virtual const ObjectSpaceAccess* object_space(const CellId& id) const = 0;
};

}  // namespace tovrin::parser
