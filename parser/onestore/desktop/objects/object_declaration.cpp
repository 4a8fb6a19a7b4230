/*
 * Turns declaration and revision nodes into Objects that carry the mapping and object space id of
 * the context. For declarations, view_of reduces the many record types to one view and
 * build_object makes the object from it. Revisions take a new property set from the node and the
 * kind from the object already stored. Both parsers move the property set out of the node, so a
 * node can be parsed only once, and neither stores the result: the caller does.
 */
#include "parser/onestore/desktop/objects/object_declaration.h"

#include <fmt/format.h>

namespace tovrin::parser::desktop {

namespace {

// The declaring records seen alike: kind, id, property set and file data reference.
struct DeclarationView {
  JcId jcid;
  CompactId oid;
  // Points into the node, which must outlive the view. It is null for file data declarations, just
  // as file_data is null for the others.
  ObjectPropSet* props = nullptr;
  const ObjectDeclarationFileDataRefCount* file_data = nullptr;
};

// The first two forms carry a bare jci, and the OR sets bit 17 on it: 0x12 becomes 0x20012. The
// other forms hold a full jcid that is used unchanged. A new declaring record must be added here,
// or callers will take its node for something else.
std::optional<DeclarationView> view_of(FileNode& node) {
  if (auto* d = std::get_if<ObjectDeclarationWithRefCountFNDX>(&node.fnd))
    return DeclarationView{JcId{d->body.jci | 0x20000}, d->body.oid, &d->property_set, nullptr};
  // The 32-bit twin of the node above declares its object alike.
  if (auto* d = std::get_if<ObjectDeclarationWithRefCount2FNDX>(&node.fnd))
    return DeclarationView{JcId{d->body.jci | 0x20000}, d->body.oid, &d->property_set, nullptr};
  if (auto* d = std::get_if<ObjectDeclaration2RefCountFND>(&node.fnd))
    return DeclarationView{d->body.jcid, d->body.oid, &d->props, nullptr};
  if (auto* d = std::get_if<ObjectDeclaration2LargeRefCountFND>(&node.fnd))
    return DeclarationView{d->body.jcid, d->body.oid, &d->props, nullptr};
  // Read-only forms wrap an ordinary declaration in base, and only that part reaches the view.
  if (auto* d = std::get_if<ReadOnlyObjectDeclaration2RefCountFND>(&node.fnd))
    return DeclarationView{d->base.body.jcid, d->base.body.oid, &d->base.props, nullptr};
  if (auto* d = std::get_if<ReadOnlyObjectDeclaration2LargeRefCountFND>(&node.fnd))
    return DeclarationView{d->base.body.jcid, d->base.body.oid, &d->base.props, nullptr};
  if (auto* d = std::get_if<ObjectDeclarationFileData3RefCountFND>(&node.fnd))
    return DeclarationView{d->jcid, d->oid, nullptr, d};
  if (auto* d = std::get_if<ObjectDeclarationFileData3LargeRefCountFND>(&node.fnd))
    return DeclarationView{d->jcid, d->oid, nullptr, d};
  return std::nullopt;
}

ErrorOr<DeclaredObject> build_object(const DeclarationView& view, const DesktopParseContext& context) {
  DeclaredObject out;
  // The declaration's node is read once; its property set moves into the object.
  if (view.props) out.object.props = std::move(*view.props);
  // May fail when the reference cannot be resolved. No property set is lost then, since a view has
  // either props or file_data.
  if (view.file_data)
    out.object.file_data = TOVRIN_TRY(resolve_file_data_reference(view.file_data->file_data_ref.data,
                                                                  view.file_data->file_ext.data, context.file_data));
  out.object.jc_id = view.jcid;
  // The object holds on to the mapping it was declared under, as the same index can mean another
  // GUID in another table.
  out.object.mapping = context.mapping;
  out.object.context_id = context.object_space_id;
  out.oid = view.oid;
  return out;
}

}  // namespace

ErrorOr<std::optional<DeclaredObject>> parse_object_declaration(NodeIterator& it, const DesktopParseContext& context) {
  FileNode* node = it.peek();
  if (!node) return std::optional<DeclaredObject>{};
  auto view = view_of(*node);
  if (!view) return std::optional<DeclaredObject>{};
  std::optional<DeclaredObject> declared(TOVRIN_TRY(build_object(*view, context)));
  // Moves on only after the object was built, so on failure the iterator still stands at the
  // declaration.
  it.consume();
  return declared;
}

ErrorOr<std::optional<std::pair<ExGuid, Object>>> parse_object_revision(
    NodeIterator& it, const DesktopParseContext& context, const GlobalIdTable& table,
    const std::unordered_map<ExGuid, Object>& objects) {
  using Result = std::optional<std::pair<ExGuid, Object>>;
  FileNode* node = it.peek();
  if (!node) return Result{};
  CompactId oid;
  ObjectPropSet* props = nullptr;
  if (auto* r = it.peek_as<ObjectRevisionWithRefCountFNDX>()) {
    oid = r->oid;
    props = &r->property_set;
  } else if (auto* r2 = it.peek_as<ObjectRevisionWithRefCount2FNDX>()) {
    oid = r2->oid;
    props = &r2->property_set;
  } else {
    return Result{};
  }
  // Both lookups that can fail come before the property set is moved, so the error text below can
  // still print the whole node.
  ExGuid id = TOVRIN_TRY(resolve_compact_id(table, oid));
  auto earlier = objects.find(id);
  if (earlier == objects.end())
    return one_store_error(fmt::format("Object revision for an undeclared object: {}", node->debug()) + TOVRIN_HERE);
  Object object;
  object.context_id = context.object_space_id;
  // Only the kind comes from the earlier object. The property set replaces the old one as a whole;
  // nothing is merged.
  object.jc_id = earlier->second.jc_id;
  object.mapping = context.mapping;
  object.props = std::move(*props);
  it.consume();
  return Result{std::pair<ExGuid, Object>{id, std::move(object)}};
}

}  // namespace tovrin::parser::desktop
