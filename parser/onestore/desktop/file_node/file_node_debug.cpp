// Debug texts of file nodes and their records, for error messages and diagnostics.
#include <fmt/format.h>

#include "parser/onestore/desktop/file_node/file_node.h"

namespace tovrin::parser::desktop {

namespace {

// variant_name indexes this table with data.index(), so the entries must stand in the same order
// as the alternatives of FileNodeData. "UnknownNode" is added by hand after the generated names
// and answers for the last alternative.
constexpr std::string_view kVariantNames[] = {
#define TOVRIN_NAME_ENTRY(type, id) #type,
    TOVRIN_FILE_NODE_TYPES(TOVRIN_NAME_ENTRY)
#undef TOVRIN_NAME_ENTRY
        "UnknownNode"};
// Equal lengths keep the index of a variant that holds a value inside the table. The check
// compares counts alone, so a change of order has to be made in both places.
static_assert(std::size(kVariantNames) == std::variant_size_v<FileNodeData>);

// The low half is padded to 16 digits because its leading zeros are significant once a high half
// stands before it. With high half 1 and low half 0xab the result is 0x100000000000000ab; without
// padding it would read 0x1ab. A value below 2^64 still gets a high digit and starts with 0x0.
std::string hex128(u128 value) {
  return fmt::format("{:#x}{:016x}", static_cast<std::uint64_t>(value >> 64), static_cast<std::uint64_t>(value));
}

// Bytes come out as decimal numbers, since fmt prints std::uint8_t as an integer: the bytes FF 00
// give "[255, 0]". An empty vector gives "[]".
std::string bytes_hex(const std::vector<std::uint8_t>& bytes) {
  std::string text = "[";
  for (std::size_t i = 0; i < bytes.size(); ++i) text += fmt::format("{}{}", i ? ", " : "", bytes[i]);
  return text + "]";
}

// Kept apart from body_debug because the text is needed twice: for the plain role declaration and
// as the nested base of RevisionRoleAndContextDeclarationFND.
std::string role_decl(const RevisionRoleDeclarationFND& d) {
  return fmt::format("RevisionRoleDeclarationFND {{ rid: {}, revision_role: {} }}", d.rid.debug(), d.revision_role);
}

// Also supplies the nested base text of RevisionManifestStart7FND, so a change here alters both
// outputs.
std::string start6(const RevisionManifestStart6FND& d) {
  return fmt::format("RevisionManifestStart6FND {{ rid: {}, rid_dependent: {}, revision_role: {}, odcs_default: {} }}",
                     d.rid.debug(), d.rid_dependent.debug(), d.revision_role, d.odcs_default);
}

// Serves the normal and the large count node as well as the base of both read-only declarations.
// The text names the common record, so the node's own type shows just in the variant name that
// FileNode::debug puts in front.
std::string decl2(const ObjectDeclaration2RefCount& d) {
  return fmt::format(
      "ObjectDeclaration2RefCount {{ props: {}, body: ObjectDeclaration2Body {{ oid: {}, jcid: {}, "
      "f_has_oid_references: {}, f_has_osid_references: {} }}, c_ref: {} }}",
      d.props.debug(), d.body.oid.debug(), d.body.jcid.text(), d.body.f_has_oid_references,
      d.body.f_has_osid_references, d.c_ref);
}

// Shared by ObjectDeclarationWithRefCountFNDX and ObjectDeclarationWithRefCount2FNDX, which the
// text itself does not tell apart; the variant name around it does.
std::string sized(const ObjectDeclarationWithSizedRefCount& d) {
  return fmt::format(
      "ObjectDeclarationWithSizedRefCount {{ body: ObjectDeclarationWithRefCountBody {{ oid: {}, jci: {}, _odcs: {} "
      "}}, "
      "c_ref: {}, property_set: {} }}",
      d.body.oid.debug(), d.body.jci, d.body._odcs, d.c_ref, d.property_set.debug());
}

// The separator is written before an element rather than after it, so no comma trails and an empty
// list gives "[]".
std::string overrides(const std::vector<ObjectInfoDependencyOverride>& list) {
  std::string text = "[";
  for (std::size_t i = 0; i < list.size(); ++i)
    text += fmt::format("{}ObjectInfoDependencyOverride {{ oid: {}, c_ref: {} }}", i ? ", " : "", list[i].oid.debug(),
                        list[i].c_ref);
  return text + "]";
}

// Picks the text at compile time: std::visit instantiates the lambda once per alternative, and the
// if constexpr chain discards the other branches, so a branch may use fields that exist in its own
// type alone. An alternative without a branch falls to the final else and returns an empty string,
// which FileNode::debug takes to mean "print the name without a body". A new record with fields
// therefore needs a branch here, or its fields stay out of the output without a compile error.
std::string body_debug(const FileNodeData& data) {
  return std::visit(
      [](const auto& d) -> std::string {
        using T = std::decay_t<decltype(d)>;
        // The tests compare exact types, so a record that derives from another does not match its
        // base's branch, and the order of the branches has no effect on the result.
        if constexpr (std::is_same_v<T, ObjectSpaceManifestRootFND>)
          return fmt::format("ObjectSpaceManifestRootFND {{ gosid_root: {} }}", d.gosid_root.debug());
        else if constexpr (std::is_same_v<T, ObjectSpaceManifestListReferenceFND>)
          return fmt::format(
              "ObjectSpaceManifestListReferenceFND {{ gosid: {}, last_revision: PointerToListFND {{ list: {} }} }}",
              d.gosid.debug(), d.last_revision.list.debug());
        else if constexpr (std::is_same_v<T, ObjectSpaceManifestListStartFND>)
          return fmt::format("ObjectSpaceManifestListStartFND {{ gsoid: {} }}", d.gsoid.debug());
        else if constexpr (std::is_same_v<T, RevisionManifestListReferenceFND> ||
                           std::is_same_v<T, FileDataStoreListReferenceFND>)
          return fmt::format("PointerToListFND {{ list: {} }}", d.list.debug());
        else if constexpr (std::is_same_v<T, RevisionManifestListStartFND>)
          return fmt::format("RevisionManifestListStartFND {{ gsoid: {}, n_instance: {} }}", d.gsoid.debug(),
                             d.n_instance);
        else if constexpr (std::is_same_v<T, RevisionManifestStart4FND>)
          return fmt::format(
              "RevisionManifestStart4FND {{ rid: {}, rid_dependent: {}, reserved_time_creation: {}, revision_role: {}, "
              "odcs_default: {} }}",
              d.rid.debug(), d.rid_dependent.debug(), d.reserved_time_creation, d.revision_role, d.odcs_default);
        else if constexpr (std::is_same_v<T, RevisionManifestStart6FND>) return start6(d);
        else if constexpr (std::is_same_v<T, RevisionManifestStart7FND>)
          return fmt::format("RevisionManifestStart7FND {{ base: {}, gctxid: {} }}", start6(d.base), d.gctxid.debug());
        else if constexpr (std::is_same_v<T, GlobalIdTableStartFNDX>)
          return fmt::format("GlobalIdTableStartFNDX {{ reserved: {} }}", d.reserved);
        else if constexpr (std::is_same_v<T, GlobalIdTableEntryFNDX>)
          return fmt::format("GlobalIdTableEntryFNDX {{ index: {}, guid: {} }}", d.index, d.guid.debug());
        else if constexpr (std::is_same_v<T, GlobalIdTableEntry2FNDX>)
          return fmt::format("GlobalIdTableEntry2FNDX {{ i_index_map_from: {}, i_index_map_to: {} }}",
                             d.i_index_map_from, d.i_index_map_to);
        else if constexpr (std::is_same_v<T, GlobalIdTableEntry3FNDX>)
          return fmt::format(
              "GlobalIdTableEntry3FNDX {{ i_index_copy_from_start: {}, c_entries_to_copy: {}, i_index_copy_to_start: "
              "{} }}",
              d.i_index_copy_from_start, d.c_entries_to_copy, d.i_index_copy_to_start);
        else if constexpr (std::is_same_v<T, ObjectDeclarationWithRefCountFNDX> ||
                           std::is_same_v<T, ObjectDeclarationWithRefCount2FNDX>)
          return sized(d);
        else if constexpr (std::is_same_v<T, ObjectRevisionWithRefCountFNDX> ||
                           std::is_same_v<T, ObjectRevisionWithRefCount2FNDX>)
          return fmt::format(
              "{} {{ oid: {}, f_has_oid_references: {}, f_has_osid_references: {}, property_set: {}, c_ref: {} }}",
              std::is_same_v<T, ObjectRevisionWithRefCountFNDX> ? "ObjectRevisionWithRefCountFNDX"
                                                                : "ObjectRevisionWithRefCount2FNDX",
              d.oid.debug(), d.f_has_oid_references, d.f_has_osid_references, d.property_set.debug(), d.c_ref);
        else if constexpr (std::is_same_v<T, RootObjectReference2FNDX>)
          return fmt::format("RootObjectReference2FNDX {{ oid_root: {}, root_role: {} }}", d.oid_root.debug(),
                             d.root_role);
        else if constexpr (std::is_same_v<T, RootObjectReference3FND>)
          return fmt::format("RootObjectReference3FND {{ oid_root: {}, root_role: {} }}", d.oid_root.debug(),
                             d.root_role);
        else if constexpr (std::is_same_v<T, RevisionRoleDeclarationFND>) return role_decl(d);
        else if constexpr (std::is_same_v<T, RevisionRoleAndContextDeclarationFND>)
          return fmt::format("RevisionRoleAndContextDeclarationFND {{ base: {}, gctxid: {} }}", role_decl(d.base),
                             d.gctxid.debug());
        else if constexpr (std::is_same_v<T, ObjectDeclarationFileData3RefCountFND> ||
                           std::is_same_v<T, ObjectDeclarationFileData3LargeRefCountFND>)
          return d.debug();
        else if constexpr (std::is_same_v<T, ObjectInfoDependencyOverridesFND>)
          return fmt::format(
              "ObjectInfoDependencyOverridesFND {{ data: ObjectInfoDependencyOverrideData {{ c8_override_count: {}, "
              "c32_override_count: {}, crc: {}, overrides1: {}, overrides2: {} }} }}",
              d.data.c8_override_count, d.data.c32_override_count, d.data.crc, overrides(d.data.overrides1),
              overrides(d.data.overrides2));
        else if constexpr (std::is_same_v<T, DataSignatureGroupDefinitionFND>)
          return fmt::format("DataSignatureGroupDefinitionFND {{ data_signature_group: {} }}",
                             d.data_signature_group.debug());
        else if constexpr (std::is_same_v<T, FileDataStoreObjectReferenceFND>)
          return fmt::format("FileDataStoreObjectReferenceFND {{ target: {}, guid: {} }}", d.target.debug(),
                             d.guid.debug());
        else if constexpr (std::is_same_v<T, ObjectDeclaration2RefCountFND> ||
                           std::is_same_v<T, ObjectDeclaration2LargeRefCountFND>)
          return decl2(d);
        else if constexpr (std::is_same_v<T, ObjectGroupListReferenceFND>)
          return fmt::format("ObjectGroupListReferenceFND {{ list: {}, id: {} }}", d.list.debug(), d.id.debug());
        else if constexpr (std::is_same_v<T, ObjectGroupStartFND>)
          return fmt::format("ObjectGroupStartFND {{ oid: {} }}", d.oid.debug());
        else if constexpr (std::is_same_v<T, HashedChunkDescriptor2FND>)
          return fmt::format("HashedChunkDescriptor {{ prop_set: {}, hash: {} }}", d.prop_set.debug(), hex128(d.hash));
        else if constexpr (std::is_same_v<T, ReadOnlyObjectDeclaration2RefCountFND> ||
                           std::is_same_v<T, ReadOnlyObjectDeclaration2LargeRefCountFND>)
          return fmt::format("ReadOnlyObjectDeclaration2RefCount {{ base: {}, md5_hash: {} }}", decl2(d.base),
                             hex128(d.md5_hash));
        else return {};  // markers
      },
      data);
}

}  // namespace

// The view points at string literals with static lifetime, so it stays valid after the node is
// gone.
std::string_view variant_name(const FileNodeData& data) { return kVariantNames[data.index()]; }

// Works from the raw id instead of parsed data, so a name can be given even when no record was
// built. The cases come from the same macro list as kVariantNames; two entries with equal
// enumerator values would fail to compile as duplicate case labels.
std::optional<std::string_view> file_node_type_name(std::uint32_t id) {
  switch (static_cast<FileNodeType>(id)) {
// The second macro argument goes unused, as the enumerator already carries the number.
#define TOVRIN_NAME_CASE(type, value) \
  case FileNodeType::type: return #type;
    TOVRIN_FILE_NODE_TYPES(TOVRIN_NAME_CASE)
#undef TOVRIN_NAME_CASE
  }
  // Reached by ids that match no case, since the switch has no default.
  return std::nullopt;
}

// Calls FileNode::debug node by node, so the text grows with the whole content of the list.
std::string FileNodeList::debug() const {
  // Braces are single here because this is a plain literal; the fmt strings elsewhere double them
  // to get one.
  std::string text = "FileNodeList { file_node_sequence: [";
  for (std::size_t i = 0; i < file_node_sequence.size(); ++i) text += (i ? ", " : "") + file_node_sequence[i].debug();
  return text + "] }";
}

// Shows the stored bytes next to the decoded numbers, which differ for the scaled formats: stp
// bytes 02 00 read with stp_format 2 appear as "[2, 0]" while stp_value is 16.
std::string FileNodeChunkReference::debug() const {
  return fmt::format("FileNodeChunkReference {{ stp: {}, cb: {}, cb_value: {}, stp_value: {} }}", bytes_hex(stp),
                     bytes_hex(cb), cb_value, stp_value);
}

// The kind decides which member has meaning, so reference and list are read just in their own
// case.
std::string FileNodeDataRef::debug() const {
  switch (kind) {
    case Kind::SingleElement: return "SingleElement(" + reference.debug() + ")";
    case Kind::ElementList: return "ElementList(" + list.debug() + ")";
    case Kind::NoData: return "NoData";
    case Kind::InvalidData: return "InvalidData";
  }
  // Gives a defined result should kind hold a value outside the four cases.
  return {};
}

// Puts the header fields around the record's text. The type id is in hex, the remaining numbers in
// decimal.
std::string FileNode::debug() const {
  std::string body = body_debug(fnd);
  // A marker gives its bare name. A record gives the name with the body in parentheses, as in
  // ObjectGroupStartFND(ObjectGroupStartFND { oid: ... }).
  std::string fnd_text = body.empty() ? std::string(variant_name(fnd)) : fmt::format("{}({})", variant_name(fnd), body);
  return fmt::format(
      "FileNode {{ node_type_id: {:#x}, stp_format: {}, cb_format: {}, base_type: {}, size: {}, fnd: {} }}",
      node_type_id, stp_format, cb_format, base_type, size, fnd_text);
}

// Scans the output of debug() character by character and knows nothing of the record types, so it
// depends on the punctuation of those texts: braces and brackets open a level, commas end a field,
// and parentheses stay inline.
std::string FileNode::pretty_debug() const {
  // The compact text laid out one field per line, nested records indented.
  const std::string compact = debug();
  std::string out;
  int depth = 0;
  // True between two double quotes, where commas and brackets belong to a string's content and
  // must not break the line.
  bool quoted = false;
  // Four spaces go in per level, so depth 2 starts the next line with eight.
  auto newline = [&] { out += '\n' + std::string(4 * depth, ' '); };
  for (std::size_t i = 0; i < compact.size(); ++i) {
    char c = compact[i];
    // The opening quote sets the flag first and is copied by the branch below; the closing one
    // clears it and is copied by the last else. Backslashes get no special treatment.
    if (c == '"') quoted = !quoted;
    if (quoted) {
      out += c;
      continue;
    }
    if (c == '{' || c == '[') {
      out += c;
      ++depth;
      newline();
      // Skips the space of "{ " in the compact text, which would otherwise add a fifth space to
      // the indentation.
      if (i + 1 < compact.size() && compact[i + 1] == ' ') ++i;
    } else if (c == '}' || c == ']') {
      // The floor also protects newline(), where a negative depth would turn into a huge unsigned
      // length for std::string.
      if (depth > 0) --depth;  // texts from the file may hold unbalanced quotes and brackets
      while (!out.empty() && out.back() == ' ') out.pop_back();
      // The last field gets a trailing comma: "{ a: 1 }" becomes "{", "    a: 1,", "}" on three
      // lines. For an empty "[]" the stripped output already ends in a line break, so no comma is
      // added.
      if (!out.empty() && out.back() != '\n') out += ",";
      newline();
      out += c;
    } else if (c == ',') {
      out += c;
      newline();
      // Drops the space after the comma, as the indentation has taken its place.
      if (i + 1 < compact.size() && compact[i + 1] == ' ') ++i;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace tovrin::parser::desktop
