#pragma once
// File node lists and their nodes: the fragments that make up a list, each node's header,
// out-of-line data and typed body.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "parser/ids.h"
#include "parser/one/property_set/property_set.h"
#include "parser/onestore/desktop/file_structure/file_data.h"
#include "parser/onestore/desktop/file_structure/header.h"
#include "parser/onestore/desktop/file_structure/transaction_log_fragment.h"
#include "parser/reader/reader.h"

namespace tovrin::parser::desktop {

struct FileNode;

struct FileNodeList {
  std::vector<FileNode> file_node_sequence;  // no chunk terminators, no Null nodes
  std::string debug() const;
};

struct FileNodeListHeader {
  std::uint64_t magic = 0;
  std::uint32_t file_node_list_id = 0;
  std::uint32_t n_fragment_sequence = 0;
};

struct FileNodeChunkReference {
  std::vector<std::uint8_t> stp;  // the offset's bytes as read
  std::vector<std::uint8_t> cb;   // the size's bytes as read
  std::uint64_t cb_value = 0;
  std::uint64_t stp_value = 0;
  bool is_nil() const;
  std::string debug() const;
};

// ---- bodies: lists, manifests, global id tables and object groups

struct PointerToListFND {
  FileNodeList list;
};
struct ObjectSpaceManifestRootFND {
  ExGuid gosid_root;
};
struct ObjectSpaceManifestListReferenceFND {
  ExGuid gosid;
  PointerToListFND last_revision;
};
struct ObjectSpaceManifestListStartFND {
  ExGuid gsoid;
};
struct RevisionManifestListStartFND {
  ExGuid gsoid;
  std::uint32_t n_instance = 0;
};
struct RevisionManifestStart4FND {
  ExGuid rid;
  ExGuid rid_dependent;
  std::uint64_t reserved_time_creation = 0;
  std::uint32_t revision_role = 0;
  std::uint16_t odcs_default = 0;
};
struct RevisionManifestStart6FND {
  ExGuid rid;
  ExGuid rid_dependent;
  std::uint32_t revision_role = 0;
  std::uint16_t odcs_default = 0;
};
struct RevisionManifestStart7FND {
  RevisionManifestStart6FND base;
  ExGuid gctxid;
};
struct RevisionRoleDeclarationFND {
  ExGuid rid;
  std::uint32_t revision_role = 0;
};
struct RevisionRoleAndContextDeclarationFND {
  RevisionRoleDeclarationFND base;
  ExGuid gctxid;
};
struct GlobalIdTableStartFNDX {
  std::uint8_t reserved = 0;
};
struct GlobalIdTableEntryFNDX {
  std::uint32_t index = 0;
  Guid guid;
};
struct GlobalIdTableEntry2FNDX {
  std::uint32_t i_index_map_from = 0;
  std::uint32_t i_index_map_to = 0;
};
struct GlobalIdTableEntry3FNDX {
  std::uint32_t i_index_copy_from_start = 0;
  std::uint32_t c_entries_to_copy = 0;
  std::uint32_t i_index_copy_to_start = 0;
};
struct RootObjectReference2FNDX {
  CompactId oid_root;
  std::uint32_t root_role = 0;
};
struct RootObjectReference3FND {
  ExGuid oid_root;
  std::uint32_t root_role = 0;
};
struct ObjectGroupListReferenceFND {
  FileNodeList list;
  ExGuid id;
};
struct ObjectGroupStartFND {
  ExGuid oid;
};
struct DataSignatureGroupDefinitionFND {
  ExGuid data_signature_group;
};
struct FileDataStoreObjectReferenceFND {
  FileDataStoreObject target;
  Guid guid;
};

// ---- bodies: object declarations, revisions and dependency overrides

struct ObjectDeclarationWithRefCountBody {
  CompactId oid;
  std::uint32_t jci = 1;
  std::uint32_t _odcs = 0;
};
struct ObjectDeclarationWithSizedRefCount {
  ObjectDeclarationWithRefCountBody body;
  std::uint32_t c_ref = 0;
  ObjectPropSet property_set;
};
struct ObjectRevisionWithRefCountFNDX {
  CompactId oid;
  bool f_has_oid_references = false;
  bool f_has_osid_references = false;
  ObjectPropSet property_set;
  std::uint8_t c_ref = 0;
};
struct ObjectRevisionWithRefCount2FNDX {
  CompactId oid;
  bool f_has_oid_references = false;
  bool f_has_osid_references = false;
  ObjectPropSet property_set;
  std::uint32_t c_ref = 0;
};
struct ObjectDeclaration2Body {
  CompactId oid;
  JcId jcid;
  bool f_has_oid_references = false;
  bool f_has_osid_references = false;
};
struct ObjectDeclaration2RefCount {
  ObjectPropSet props;
  ObjectDeclaration2Body body;
  std::uint32_t c_ref = 0;
};
struct ReadOnlyObjectDeclaration2RefCount {
  ObjectDeclaration2RefCount base;
  u128 md5_hash = 0;
};
struct HashedChunkDescriptor {
  ObjectPropSet prop_set;
  u128 hash = 0;
};
struct ObjectInfoDependencyOverride {
  CompactId oid;
  std::uint32_t c_ref = 0;
};
struct ObjectInfoDependencyOverrideData {
  std::uint32_t c8_override_count = 0;
  std::uint32_t c32_override_count = 0;
  std::uint32_t crc = 0;
  std::vector<ObjectInfoDependencyOverride> overrides1;  // 8-bit counts
  std::vector<ObjectInfoDependencyOverride> overrides2;  // 32-bit counts
};
struct ObjectInfoDependencyOverridesFND {
  ObjectInfoDependencyOverrideData data;
};

// ---- the closed set of node bodies; body-less node types are markers

template <int Tag>
struct Marker {};
struct RevisionManifestEndFND : Marker<0> {};
struct GlobalIdTableStart2FND : Marker<1> {};
struct GlobalIdTableEndFNDX : Marker<2> {};
struct ObjectDataEncryptionKeyV2FNDX : Marker<3> {};
struct ObjectGroupEndFND : Marker<4> {};
struct ChunkTerminatorFND : Marker<5> {};
struct UnknownNode : Marker<6> {};
struct NullNode : Marker<7> {};
// Node types 0x010 and 0x090 share the PointerToListFND body but are distinct variants.
struct RevisionManifestListReferenceFND : PointerToListFND {};
struct FileDataStoreListReferenceFND : PointerToListFND {};
struct ObjectDeclarationWithRefCountFNDX : ObjectDeclarationWithSizedRefCount {};
struct ObjectDeclarationWithRefCount2FNDX : ObjectDeclarationWithSizedRefCount {};
struct ObjectDeclarationFileData3RefCountFND : ObjectDeclarationFileDataRefCount {};
struct ObjectDeclarationFileData3LargeRefCountFND : ObjectDeclarationFileDataRefCount {};
struct ObjectDeclaration2RefCountFND : ObjectDeclaration2RefCount {};
struct ObjectDeclaration2LargeRefCountFND : ObjectDeclaration2RefCount {};
struct HashedChunkDescriptor2FND : HashedChunkDescriptor {};
struct ReadOnlyObjectDeclaration2RefCountFND : ReadOnlyObjectDeclaration2RefCount {};
struct ReadOnlyObjectDeclaration2LargeRefCountFND : ReadOnlyObjectDeclaration2RefCount {};

// The one list of file node types the reader knows, each with its body and its FileNodeID: the
// variant of bodies, the id enum, the names and the lookup all come from it.
#define TOVRIN_FILE_NODE_TYPES(X)                      \
  X(ObjectSpaceManifestRootFND, 0x004)                 \
  X(ObjectSpaceManifestListReferenceFND, 0x008)        \
  X(ObjectSpaceManifestListStartFND, 0x00C)            \
  X(RevisionManifestListReferenceFND, 0x010)           \
  X(RevisionManifestListStartFND, 0x014)               \
  X(RevisionManifestStart4FND, 0x01B)                  \
  X(RevisionManifestEndFND, 0x01C)                     \
  X(RevisionManifestStart6FND, 0x01E)                  \
  X(RevisionManifestStart7FND, 0x01F)                  \
  X(GlobalIdTableStartFNDX, 0x021)                     \
  X(GlobalIdTableStart2FND, 0x022)                     \
  X(GlobalIdTableEntryFNDX, 0x024)                     \
  X(GlobalIdTableEntry2FNDX, 0x025)                    \
  X(GlobalIdTableEntry3FNDX, 0x026)                    \
  X(GlobalIdTableEndFNDX, 0x028)                       \
  X(ObjectDeclarationWithRefCountFNDX, 0x02D)          \
  X(ObjectDeclarationWithRefCount2FNDX, 0x02E)         \
  X(ObjectRevisionWithRefCountFNDX, 0x041)             \
  X(ObjectRevisionWithRefCount2FNDX, 0x042)            \
  X(RootObjectReference2FNDX, 0x059)                   \
  X(RootObjectReference3FND, 0x05A)                    \
  X(RevisionRoleDeclarationFND, 0x05C)                 \
  X(RevisionRoleAndContextDeclarationFND, 0x05D)       \
  X(ObjectDeclarationFileData3RefCountFND, 0x072)      \
  X(ObjectDeclarationFileData3LargeRefCountFND, 0x073) \
  X(ObjectDataEncryptionKeyV2FNDX, 0x07C)              \
  X(ObjectInfoDependencyOverridesFND, 0x084)           \
  X(DataSignatureGroupDefinitionFND, 0x08C)            \
  X(FileDataStoreListReferenceFND, 0x090)              \
  X(FileDataStoreObjectReferenceFND, 0x094)            \
  X(ObjectDeclaration2RefCountFND, 0x0A4)              \
  X(ObjectDeclaration2LargeRefCountFND, 0x0A5)         \
  X(ObjectGroupListReferenceFND, 0x0B0)                \
  X(ObjectGroupStartFND, 0x0B4)                        \
  X(ObjectGroupEndFND, 0x0B8)                          \
  X(HashedChunkDescriptor2FND, 0x0C2)                  \
  X(ReadOnlyObjectDeclaration2RefCountFND, 0x0C4)      \
  X(ReadOnlyObjectDeclaration2LargeRefCountFND, 0x0C5) \
  X(ChunkTerminatorFND, 0x0FF)                         \
  X(NullNode, 0x000)

enum class FileNodeType : std::uint32_t {
#define TOVRIN_ENUM_MEMBER(type, id) type = id,
  TOVRIN_FILE_NODE_TYPES(TOVRIN_ENUM_MEMBER)
#undef TOVRIN_ENUM_MEMBER
};

// Every known body, then UnknownNode for a type outside the list.
#define TOVRIN_VARIANT_ALTERNATIVE(type, id) type,
using FileNodeData = std::variant<TOVRIN_FILE_NODE_TYPES(TOVRIN_VARIANT_ALTERNATIVE) UnknownNode>;
#undef TOVRIN_VARIANT_ALTERNATIVE

struct FileNode {
  std::uint32_t node_type_id = 0;
  std::uint32_t stp_format = 0;
  std::uint32_t cb_format = 0;
  std::uint32_t base_type = 0;
  std::uint64_t size = 0;
  FileNodeData fnd;

  template <typename T>
  bool is() const {
    return std::holds_alternative<T>(fnd);
  }
  template <typename T>
  const T* as() const {
    return std::get_if<T>(&fnd);
  }
  std::string debug() const;
  // One field per line, nested records indented.
  std::string pretty_debug() const;
};

std::string_view variant_name(const FileNodeData& data);
// The name of the known node type with this FileNodeID, if any.
std::optional<std::string_view> file_node_type_name(std::uint32_t id);

// What the header's BaseType yields; lives only while its node is read.
struct FileNodeDataRef {
  enum class Kind { SingleElement, ElementList, NoData, InvalidData };
  Kind kind = Kind::NoData;
  FileNodeChunkReference reference;  // SingleElement and ElementList
  FileNodeList list;                 // ElementList
  std::string debug() const;
};

struct FileNodeListFragment {
  FileNodeListHeader header;
  std::vector<FileNode> file_nodes;  // chunk terminators kept, Null nodes left out
  FileChunkReference64x32 next_fragment;
  std::uint64_t footer = 0;
};

// Shared by every list read of one file. Counts come from the transaction log; the depth and the
// byte budget bound what crafted files can make the reader do: lists nested without end, or
// lists that reference each other over and over.
struct ListReadState {
  NodeCounts* node_counts = nullptr;
  std::uint64_t budget = 0;  // bytes of fragments and property sets that may still be read
  int depth = 0;
};

inline constexpr int kMaxListDepth = 32;
inline constexpr std::uint64_t kFragmentMagic = 0xA4567AB1F5F7F4C4ull;
inline constexpr std::uint64_t kFragmentFooter = 0x8BC215C38233BA4Bull;

// Valid files read each fragment and property set once, so twice the file plus a margin is never
// reached by them.
std::uint64_t list_read_budget(std::uint64_t file_length);
ErrorOr<void> charge_budget(ListReadState& state, std::uint64_t bytes);

ErrorOr<FileNodeListHeader> parse_file_node_list_header(Reader& reader);
ErrorOr<FileNodeChunkReference> parse_file_node_chunk_reference(Reader& reader, std::uint32_t stp_format,
                                                                std::uint32_t cb_format);
ErrorOr<FileNodeList> parse_file_node_list(Reader& reader, ListReadState& state, std::uint64_t size);
ErrorOr<FileNodeListFragment> parse_file_node_list_fragment(Reader& reader, ListReadState& state, std::uint64_t size);
ErrorOr<FileNode> parse_file_node(Reader& reader, ListReadState& state);

// Property set of an object-declaring node, read from the node's reference.
ErrorOr<ObjectPropSet> read_property_set_ref(const Reader& reader, const FileNodeDataRef& ref, ListReadState& state);

}  // namespace tovrin::parser::desktop
