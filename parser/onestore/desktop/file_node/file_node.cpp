// One file node: header, out-of-line data by BaseType, and the body chosen by the node type.
#include "parser/onestore/desktop/file_node/file_node.h"

#include <fmt/format.h>

#include "parser/log.h"

namespace tovrin::parser::desktop {

namespace {

using Kind = FileNodeDataRef::Kind;

ErrorOr<PointerToListFND> read_pointer_to_list(FileNodeDataRef& ref) {
  if (ref.kind != Kind::ElementList) return one_store_error("Expected a list, got " + ref.debug() + TOVRIN_HERE);
  return PointerToListFND{std::move(ref.list)};
}

ErrorOr<ObjectSpaceManifestListReferenceFND> read_object_space_manifest_list_reference(Reader& reader,
                                                                                       FileNodeDataRef& ref) {
  if (ref.kind != Kind::ElementList)
    return one_store_error("ObjectSpaceManifestListReferenceFND must point to a list of elements");
  auto& nodes = ref.list.file_node_sequence;
  if (!nodes.empty() && !nodes.front().is<ObjectSpaceManifestListStartFND>())
    return one_store_error(
        "ObjectSpaceManifestListReferenceFND's list must start with a ObjectSpaceManifestListStartFND.");
  for (std::size_t i = 1; i < nodes.size(); ++i)
    if (!nodes[i].is<RevisionManifestListReferenceFND>())
      return one_store_error(
          "All items following the first in an ObjectSpaceManifestListReferenceFND must be "
          "RevisionManifestListReferenceFNDs.");
  const RevisionManifestListReferenceFND* last = nullptr;
  for (auto it = nodes.rbegin(); it != nodes.rend() && !last; ++it) last = it->as<RevisionManifestListReferenceFND>();
  if (!last)
    return one_store_error("ObjectSpaceManifestListReferenceFND must point to a list with at least one revision");
  ObjectSpaceManifestListReferenceFND body;
  body.last_revision = PointerToListFND{std::move(const_cast<RevisionManifestListReferenceFND*>(last)->list)};
  body.gosid = TOVRIN_TRY(reader.read_ex_guid());
  return body;
}

ErrorOr<ObjectGroupListReferenceFND> read_object_group_list_reference(Reader& reader, FileNodeDataRef& ref) {
  if (ref.kind != Kind::ElementList)
    return one_store_error("Expected a list (parsing ObjectGroupListReferenceFND), got " + ref.debug() + TOVRIN_HERE);
  ObjectGroupListReferenceFND body;
  body.list = std::move(ref.list);
  body.id = TOVRIN_TRY(reader.read_ex_guid());
  return body;
}

ErrorOr<FileDataStoreObjectReferenceFND> read_file_data_store_object_reference(Reader& reader,
                                                                               const FileNodeDataRef& ref) {
  FileDataStoreObjectReferenceFND body;
  body.guid = TOVRIN_TRY(reader.read_guid());
  if (ref.kind != Kind::SingleElement)
    return one_store_error("FileDataStoreObjectReferenceFND should point to a single file node object" + TOVRIN_HERE);
  Reader target = TOVRIN_TRY(
      resolve_chunk_reference(ref.reference.stp_value, ref.reference.cb_value, ref.reference.is_nil(), reader));
  body.target = TOVRIN_TRY(parse_file_data_store_object(target));
  return body;
}

ErrorOr<ObjectDeclarationWithRefCountBody> read_declaration_with_ref_count_body(Reader& reader) {
  ObjectDeclarationWithRefCountBody body;
  body.oid = TOVRIN_TRY(reader.read_compact_id());
  std::uint32_t word = TOVRIN_TRY(reader.read_u32());
  std::uint32_t jci = word & 0x3FF;
  if (jci != 1) return one_store_error(fmt::format("Non-zero jci field. Was {}", jci) + TOVRIN_HERE);
  std::uint32_t odcs = (word >> 10) & 0xF;
  if (odcs != 0)
    return one_store_error(fmt::format("'odcs' is {:#x}. This object may be encrypted or corrupt.", odcs) +
                           TOVRIN_HERE);
  TOVRIN_TRY(reader.advance(2));
  return body;
}

ErrorOr<ObjectDeclarationWithSizedRefCount> read_declaration_with_sized_ref_count(Reader& reader,
                                                                                  const FileNodeDataRef& ref,
                                                                                  bool large, ListReadState& state) {
  ObjectDeclarationWithSizedRefCount decl;
  decl.property_set = TOVRIN_TRY(read_property_set_ref(reader, ref, state));
  decl.body = TOVRIN_TRY(read_declaration_with_ref_count_body(reader));
  decl.c_ref = large ? TOVRIN_TRY(reader.read_u32()) : TOVRIN_TRY(reader.read_u8());
  return decl;
}

ErrorOr<ObjectDeclaration2RefCount> read_declaration2(Reader& reader, const FileNodeDataRef& ref, bool large,
                                                      ListReadState& state) {
  ObjectDeclaration2RefCount decl;
  decl.props = TOVRIN_TRY(read_property_set_ref(reader, ref, state));
  decl.body.oid = TOVRIN_TRY(reader.read_compact_id());
  decl.body.jcid = JcId{TOVRIN_TRY(reader.read_u32())};
  std::uint8_t flags = TOVRIN_TRY(reader.read_u8());
  decl.body.f_has_oid_references = (flags & 1) != 0;
  decl.body.f_has_osid_references = (flags & 2) != 0;
  decl.c_ref = large ? TOVRIN_TRY(reader.read_u32()) : TOVRIN_TRY(reader.read_u8());
  return decl;
}

ErrorOr<ObjectInfoDependencyOverrideData> read_override_data(Reader& reader) {
  ObjectInfoDependencyOverrideData data;
  data.c8_override_count = TOVRIN_TRY(reader.read_u32());
  data.c32_override_count = TOVRIN_TRY(reader.read_u32());
  data.crc = TOVRIN_TRY(reader.read_u32());
  // The lists grow as entries are read; the counts reserve nothing.
  for (std::uint32_t i = 0; i < data.c8_override_count; ++i) {
    ObjectInfoDependencyOverride entry;
    entry.oid = TOVRIN_TRY(reader.read_compact_id());
    entry.c_ref = TOVRIN_TRY(reader.read_u8());
    data.overrides1.push_back(entry);
  }
  for (std::uint32_t i = 0; i < data.c32_override_count; ++i) {
    ObjectInfoDependencyOverride entry;
    entry.oid = TOVRIN_TRY(reader.read_compact_id());
    entry.c_ref = TOVRIN_TRY(reader.read_u32());
    data.overrides2.push_back(entry);
  }
  return data;
}

ErrorOr<ObjectInfoDependencyOverridesFND> read_dependency_overrides(Reader& reader, const FileNodeDataRef& ref,
                                                                    ListReadState& state) {
  if (ref.kind != Kind::SingleElement)
    return one_store_error("Missing ref to data (parsing ObjectInfoDependencyOverridesFND)");
  if (ref.reference.is_nil()) return ObjectInfoDependencyOverridesFND{TOVRIN_TRY(read_override_data(reader))};
  Reader data = TOVRIN_TRY(resolve_chunk_reference(ref.reference.stp_value, ref.reference.cb_value, false, reader));
  TOVRIN_TRY(charge_budget(state, ref.reference.cb_value));
  return ObjectInfoDependencyOverridesFND{TOVRIN_TRY(read_override_data(data))};
}

// Reads the body of a known node type into `out`; gives false for an unknown type.
ErrorOr<bool> read_body(std::uint32_t id, Reader& reader, FileNodeDataRef& ref, FileNodeData& out,
                        ListReadState& state) {
  const auto type = static_cast<FileNodeType>(id);
  switch (type) {
    case FileNodeType::NullNode: out = NullNode{}; break;
    case FileNodeType::ObjectSpaceManifestRootFND:
      out = ObjectSpaceManifestRootFND{TOVRIN_TRY(reader.read_ex_guid())};
      break;
    case FileNodeType::ObjectSpaceManifestListReferenceFND:
      out = TOVRIN_TRY(read_object_space_manifest_list_reference(reader, ref));
      break;
    case FileNodeType::ObjectSpaceManifestListStartFND:
      out = ObjectSpaceManifestListStartFND{TOVRIN_TRY(reader.read_ex_guid())};
      break;
    case FileNodeType::RevisionManifestListReferenceFND:
      out = RevisionManifestListReferenceFND{TOVRIN_TRY(read_pointer_to_list(ref))};
      break;
    case FileNodeType::RevisionManifestListStartFND: {
      RevisionManifestListStartFND body;
      body.gsoid = TOVRIN_TRY(reader.read_ex_guid());
      body.n_instance = TOVRIN_TRY(reader.read_u32());
      out = body;
      break;
    }
    case FileNodeType::RevisionManifestStart4FND: {
      RevisionManifestStart4FND body;
      body.rid = TOVRIN_TRY(reader.read_ex_guid());
      body.rid_dependent = TOVRIN_TRY(reader.read_ex_guid());
      body.reserved_time_creation = TOVRIN_TRY(reader.read_u64());
      body.revision_role = TOVRIN_TRY(reader.read_u32());
      body.odcs_default = TOVRIN_TRY(reader.read_u16());
      out = body;
      break;
    }
    case FileNodeType::RevisionManifestEndFND: out = RevisionManifestEndFND{}; break;
    case FileNodeType::RevisionManifestStart6FND:
    case FileNodeType::RevisionManifestStart7FND: {
      RevisionManifestStart6FND body;
      body.rid = TOVRIN_TRY(reader.read_ex_guid());
      body.rid_dependent = TOVRIN_TRY(reader.read_ex_guid());
      body.revision_role = TOVRIN_TRY(reader.read_u32());
      body.odcs_default = TOVRIN_TRY(reader.read_u16());
      if (type == FileNodeType::RevisionManifestStart6FND) out = body;
      else out = RevisionManifestStart7FND{body, TOVRIN_TRY(reader.read_ex_guid())};
      break;
    }
    case FileNodeType::GlobalIdTableStartFNDX: out = GlobalIdTableStartFNDX{TOVRIN_TRY(reader.read_u8())}; break;
    case FileNodeType::GlobalIdTableStart2FND: out = GlobalIdTableStart2FND{}; break;
    case FileNodeType::GlobalIdTableEntryFNDX: {
      GlobalIdTableEntryFNDX body;
      body.index = TOVRIN_TRY(reader.read_u32());
      body.guid = TOVRIN_TRY(reader.read_guid());
      out = body;
      break;
    }
    case FileNodeType::GlobalIdTableEntry2FNDX: {
      GlobalIdTableEntry2FNDX body;
      body.i_index_map_from = TOVRIN_TRY(reader.read_u32());
      body.i_index_map_to = TOVRIN_TRY(reader.read_u32());
      out = body;
      break;
    }
    case FileNodeType::GlobalIdTableEntry3FNDX: {
      GlobalIdTableEntry3FNDX body;
      body.i_index_copy_from_start = TOVRIN_TRY(reader.read_u32());
      body.c_entries_to_copy = TOVRIN_TRY(reader.read_u32());
      body.i_index_copy_to_start = TOVRIN_TRY(reader.read_u32());
      out = body;
      break;
    }
    case FileNodeType::GlobalIdTableEndFNDX: out = GlobalIdTableEndFNDX{}; break;
    case FileNodeType::ObjectDeclarationWithRefCountFNDX:
      out = ObjectDeclarationWithRefCountFNDX{
          TOVRIN_TRY(read_declaration_with_sized_ref_count(reader, ref, false, state))};
      break;
    case FileNodeType::ObjectDeclarationWithRefCount2FNDX:
      out = ObjectDeclarationWithRefCount2FNDX{
          TOVRIN_TRY(read_declaration_with_sized_ref_count(reader, ref, true, state))};
      break;
    case FileNodeType::ObjectRevisionWithRefCountFNDX: {
      ObjectRevisionWithRefCountFNDX body;
      body.property_set = TOVRIN_TRY(read_property_set_ref(reader, ref, state));
      body.oid = TOVRIN_TRY(reader.read_compact_id());
      std::uint8_t b = TOVRIN_TRY(reader.read_u8());
      body.f_has_oid_references = (b & 1) != 0;
      body.f_has_osid_references = (b & 2) != 0;
      body.c_ref = b >> 2;
      out = std::move(body);
      break;
    }
    case FileNodeType::ObjectRevisionWithRefCount2FNDX: {
      ObjectRevisionWithRefCount2FNDX body;
      body.property_set = TOVRIN_TRY(read_property_set_ref(reader, ref, state));
      body.oid = TOVRIN_TRY(reader.read_compact_id());
      std::uint32_t flags = TOVRIN_TRY(reader.read_u32());
      body.f_has_oid_references = (flags & 1) != 0;
      body.f_has_osid_references = (flags & 2) != 0;
      body.c_ref = TOVRIN_TRY(reader.read_u32());
      out = std::move(body);
      break;
    }
    case FileNodeType::RootObjectReference2FNDX: {
      RootObjectReference2FNDX body;
      body.oid_root = TOVRIN_TRY(reader.read_compact_id());
      body.root_role = TOVRIN_TRY(reader.read_u32());
      out = body;
      break;
    }
    case FileNodeType::RootObjectReference3FND: {
      RootObjectReference3FND body;
      body.oid_root = TOVRIN_TRY(reader.read_ex_guid());
      body.root_role = TOVRIN_TRY(reader.read_u32());
      out = body;
      break;
    }
    case FileNodeType::RevisionRoleDeclarationFND:
    case FileNodeType::RevisionRoleAndContextDeclarationFND: {
      RevisionRoleDeclarationFND body;
      body.rid = TOVRIN_TRY(reader.read_ex_guid());
      body.revision_role = TOVRIN_TRY(reader.read_u32());
      if (type == FileNodeType::RevisionRoleDeclarationFND) out = body;
      else out = RevisionRoleAndContextDeclarationFND{body, TOVRIN_TRY(reader.read_ex_guid())};
      break;
    }
    case FileNodeType::ObjectDeclarationFileData3RefCountFND:
      out = ObjectDeclarationFileData3RefCountFND{
          TOVRIN_TRY(parse_object_declaration_file_data_ref_count(reader, false))};
      break;
    case FileNodeType::ObjectDeclarationFileData3LargeRefCountFND:
      out = ObjectDeclarationFileData3LargeRefCountFND{
          TOVRIN_TRY(parse_object_declaration_file_data_ref_count(reader, true))};
      break;
    // Objects after an encryption key are encrypted with the section's password: none can be read.
    case FileNodeType::ObjectDataEncryptionKeyV2FNDX: return make_error(ErrorKind::PasswordProtected);
    case FileNodeType::ObjectInfoDependencyOverridesFND:
      out = TOVRIN_TRY(read_dependency_overrides(reader, ref, state));
      break;
    case FileNodeType::DataSignatureGroupDefinitionFND:
      out = DataSignatureGroupDefinitionFND{TOVRIN_TRY(reader.read_ex_guid())};
      break;
    case FileNodeType::FileDataStoreListReferenceFND:
      out = FileDataStoreListReferenceFND{TOVRIN_TRY(read_pointer_to_list(ref))};
      break;
    case FileNodeType::FileDataStoreObjectReferenceFND:
      out = TOVRIN_TRY(read_file_data_store_object_reference(reader, ref));
      break;
    case FileNodeType::ObjectDeclaration2RefCountFND:
      out = ObjectDeclaration2RefCountFND{TOVRIN_TRY(read_declaration2(reader, ref, false, state))};
      break;
    case FileNodeType::ObjectDeclaration2LargeRefCountFND:
      out = ObjectDeclaration2LargeRefCountFND{TOVRIN_TRY(read_declaration2(reader, ref, true, state))};
      break;
    case FileNodeType::ObjectGroupListReferenceFND:
      out = TOVRIN_TRY(read_object_group_list_reference(reader, ref));
      break;
    case FileNodeType::ObjectGroupStartFND: out = ObjectGroupStartFND{TOVRIN_TRY(reader.read_ex_guid())}; break;
    case FileNodeType::ObjectGroupEndFND: out = ObjectGroupEndFND{}; break;
    case FileNodeType::HashedChunkDescriptor2FND: {
      HashedChunkDescriptor body;
      body.prop_set = TOVRIN_TRY(read_property_set_ref(reader, ref, state));
      body.hash = TOVRIN_TRY(reader.read_u128());
      out = HashedChunkDescriptor2FND{std::move(body)};
      break;
    }
    case FileNodeType::ReadOnlyObjectDeclaration2RefCountFND:
    case FileNodeType::ReadOnlyObjectDeclaration2LargeRefCountFND: {
      ReadOnlyObjectDeclaration2RefCount body;
      body.base = TOVRIN_TRY(
          read_declaration2(reader, ref, type == FileNodeType::ReadOnlyObjectDeclaration2LargeRefCountFND, state));
      body.md5_hash = TOVRIN_TRY(reader.read_u128());
      if (type == FileNodeType::ReadOnlyObjectDeclaration2RefCountFND)
        out = ReadOnlyObjectDeclaration2RefCountFND{std::move(body)};
      else out = ReadOnlyObjectDeclaration2LargeRefCountFND{std::move(body)};
      break;
    }
    case FileNodeType::ChunkTerminatorFND: out = ChunkTerminatorFND{}; break;
    default: return false;
  }
  return true;
}

}  // namespace

ErrorOr<ObjectPropSet> read_property_set_ref(const Reader& reader, const FileNodeDataRef& ref, ListReadState& state) {
  switch (ref.kind) {
    case Kind::SingleElement: {
      Reader data = TOVRIN_TRY(
          resolve_chunk_reference(ref.reference.stp_value, ref.reference.cb_value, ref.reference.is_nil(), reader));
      TOVRIN_TRY(charge_budget(state, ref.reference.cb_value));
      return parse_object_prop_set(data);
    }
    case Kind::ElementList: return one_store_error("Expected a single element (reading PropertySet)");
    default: return one_store_error("Expected a reference to a property set");
  }
}

ErrorOr<FileNode> parse_file_node(Reader& reader, ListReadState& state) {
  const std::uint64_t start = reader.remaining();
  const std::uint32_t word = TOVRIN_TRY(reader.read_u32());
  FileNode node;
  node.node_type_id = word & 0x3FF;
  const std::uint32_t declared = (word >> 10) & 0x1FFF;
  node.stp_format = (word >> 23) & 0x3;
  node.cb_format = (word >> 25) & 0x3;
  node.base_type = (word >> 27) & 0xF;

  FileNodeDataRef ref;
  switch (node.base_type) {
    case 0: ref.kind = Kind::NoData; break;
    case 1:
      ref.kind = Kind::SingleElement;
      ref.reference = TOVRIN_TRY(parse_file_node_chunk_reference(reader, node.stp_format, node.cb_format));
      break;
    case 2: {
      ref.kind = Kind::ElementList;
      ref.reference = TOVRIN_TRY(parse_file_node_chunk_reference(reader, node.stp_format, node.cb_format));
      Reader list_reader = TOVRIN_TRY(
          resolve_chunk_reference(ref.reference.stp_value, ref.reference.cb_value, ref.reference.is_nil(), reader));
      if (state.depth >= kMaxListDepth)
        return one_store_error(fmt::format("File node lists nested deeper than {} levels", kMaxListDepth) +
                               TOVRIN_HERE);
      ++state.depth;
      auto list = parse_file_node_list(list_reader, state, ref.reference.cb_value);
      --state.depth;
      ref.list = TOVRIN_TRY(std::move(list));
      break;
    }
    default: ref.kind = Kind::InvalidData; break;
  }

  const bool known =
      node.node_type_id <= 0xFF && TOVRIN_TRY(read_body(node.node_type_id, reader, ref, node.fnd, state));
  if (!known) {
    log_warning(fmt::format("Unknown node type: {:#x}, size {}", node.node_type_id, declared));
    const std::uint64_t consumed = start - reader.remaining();
    if (declared < consumed)
      return make_error(ErrorKind::MalformedOneNoteFileData,
                        fmt::format("Unknown node consumed more bytes than declared size. Node type: {:#x}, "
                                    "consumed: {}, declared: {}",
                                    node.node_type_id, consumed, declared));
    if (reader.remaining() < declared - consumed) return eof_error();
    TOVRIN_TRY(reader.advance(declared - consumed));
    node.fnd = UnknownNode{};
  }
  node.size = start - reader.remaining();
  if (node.node_type_id != 0 && node.size != declared) {
    log_warning(fmt::format("Incorrect structure size: {} (expected size {}, but was {})", node.pretty_debug(),
                            declared, node.size));
    return make_error(ErrorKind::MalformedOneNoteFileData,
                      fmt::format("The size specified for this structure is incorrect. Was {}, expected {}. Id: {:#x}",
                                  node.size, declared, node.node_type_id));
  }
  return node;
}

}  // namespace tovrin::parser::desktop
