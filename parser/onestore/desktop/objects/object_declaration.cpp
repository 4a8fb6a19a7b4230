#include "parser/onestore/desktop/objects/object_declaration.h"

#include <fmt/format.h>

namespace tovrin::parser::desktop {

namespace {

// The declaring records seen alike: kind, id, property set and file data reference.
struct DeclarationView {
  JcId jcid;
  CompactId oid;
  const ObjectPropSet* props = nullptr;
  const ObjectDeclarationFileDataRefCount* file_data = nullptr;
};

std::optional<DeclarationView> view_of(const FileNode& node) {
  if (auto* d = node.as<ObjectDeclarationWithRefCountFNDX>())
    return DeclarationView{JcId{d->body.jci | 0x20000}, d->body.oid, &d->property_set, nullptr};
  // The 32-bit twin of the node above declares its object alike.
  if (auto* d = node.as<ObjectDeclarationWithRefCount2FNDX>())
    return DeclarationView{JcId{d->body.jci | 0x20000}, d->body.oid, &d->property_set, nullptr};
  if (auto* d = node.as<ObjectDeclaration2RefCountFND>()) return DeclarationView{d->body.jcid, d->body.oid, &d->props, nullptr};
  if (auto* d = node.as<ObjectDeclaration2LargeRefCountFND>())
    return DeclarationView{d->body.jcid, d->body.oid, &d->props, nullptr};
  if (auto* d = node.as<ReadOnlyObjectDeclaration2RefCountFND>())
    return DeclarationView{d->base.body.jcid, d->base.body.oid, &d->base.props, nullptr};
  if (auto* d = node.as<ReadOnlyObjectDeclaration2LargeRefCountFND>())
    return DeclarationView{d->base.body.jcid, d->base.body.oid, &d->base.props, nullptr};
  if (auto* d = node.as<ObjectDeclarationFileData3RefCountFND>()) return DeclarationView{d->jcid, d->oid, nullptr, d};
  if (auto* d = node.as<ObjectDeclarationFileData3LargeRefCountFND>()) return DeclarationView{d->jcid, d->oid, nullptr, d};
  return std::nullopt;
}

ErrorOr<DeclaredObject> build_object(const DeclarationView& view, const DesktopParseContext& context) {
  DeclaredObject out;
  if (view.props) out.object.props = *view.props;
  if (view.file_data)
    out.object.file_data = TOVRIN_TRY(resolve_file_data_reference(view.file_data->file_data_ref.data,
                                                                  view.file_data->file_ext.data, context.file_data));
  out.object.jc_id = view.jcid;
  out.object.mapping = context.mapping;
  out.object.context_id = context.object_space_id;
  out.oid = view.oid;
  return out;
}

}  // namespace

ErrorOr<std::optional<DeclaredObject>> parse_object_declaration(NodeIterator& it, const DesktopParseContext& context) {
  const FileNode* node = it.peek();
  if (!node) return std::optional<DeclaredObject>{};
  auto view = view_of(*node);
  if (!view) return std::optional<DeclaredObject>{};
  DeclaredObject declared = TOVRIN_TRY(build_object(*view, context));
  it.consume();
  return std::optional<DeclaredObject>{std::move(declared)};
}

ErrorOr<std::optional<std::pair<ExGuid, Object>>> parse_object_revision(
    NodeIterator& it, const DesktopParseContext& context, const GlobalIdTable& table,
    const std::unordered_map<ExGuid, Object>& objects) {
  using Result = std::optional<std::pair<ExGuid, Object>>;
  const FileNode* node = it.peek();
  if (!node) return Result{};
  CompactId oid;
  const ObjectPropSet* props = nullptr;
  if (auto* r = node->as<ObjectRevisionWithRefCountFNDX>()) {
    oid = r->oid;
    props = &r->property_set;
  } else if (auto* r2 = node->as<ObjectRevisionWithRefCount2FNDX>()) {
    oid = r2->oid;
    props = &r2->property_set;
  } else {
    return Result{};
  }
  ExGuid id = TOVRIN_TRY(resolve_compact_id(table, oid));
  auto earlier = objects.find(id);
  if (earlier == objects.end())
    return one_store_error(fmt::format("Object revision for an undeclared object: {}", node->debug()) + TOVRIN_HERE);
  Object object;
  object.context_id = context.object_space_id;
  object.jc_id = earlier->second.jc_id;
  object.props = *props;
  object.mapping = context.mapping;
  it.consume();
  return Result{std::pair<ExGuid, Object>{id, std::move(object)}};
}

}  // namespace tovrin::parser::desktop
