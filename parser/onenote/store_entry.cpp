#include "parser/onenote/store_entry.h"

#include "base/utf8.h"
#include "parser/onestore/desktop/one_store_file.h"
#include "parser/onestore/fsshttpb/packaging_entry.h"
#include "parser/reader/reader.h"

namespace tovrin::parser {

namespace {

constexpr const char* kDesktopFormat = "109ADD3F-911B-49F5-A5D0-1791EDC8AED8";
constexpr const char* kPackagingFormat = "638DE92F-A6D4-4BC1-9A36-B3FC2511A5B7";

ErrorOr<ParsedStore> read_packaging_at(const SourcePtr& source, std::uint64_t offset) {
  Reader reader = reader_over_source(source);
  if (source->len() < offset) return eof_error();
  TOVRIN_TRY(reader.advance(offset));
  auto store = TOVRIN_TRY(fsshttpb::read_packaging_store(reader));
  return ParsedStore{ParsedStore::Form::Packaged, std::move(store)};
}

// Sections written before OneNote 2010 share the header of later ones but say in it that only
// older readers may read them; what follows the header is laid out differently.
constexpr std::uint32_t kFirstReadableSectionCode = 0x2A;
constexpr std::uint32_t kFirstReadableTocCode = 0x1B;

bool is_older_format(const SourcePtr& source) {
  Reader reader = reader_over_source(source);
  auto header = desktop::parse_header(reader);
  if (header.is_error()) return false;
  // A writer that leaves the versions out (zero) says nothing about its format.
  std::uint32_t readable_from = header->ffv_oldest_code_that_may_read_this_file;
  if (readable_from == 0) return false;
  if (header->guid_file_type == guid_constant(desktop::kSectionFileType))
    return readable_from < kFirstReadableSectionCode;
  if (header->guid_file_type == guid_constant(desktop::kTocFileType)) return readable_from < kFirstReadableTocCode;
  return false;
}

ErrorOr<ParsedStore> read_desktop(const SourcePtr& source) {
  Reader reader = reader_over_source(source);
  auto file = desktop::parse_one_store_file(reader);
  if (file.is_error()) {
    // Only a file that cannot be read is told apart as older, so a header that says so of a
    // readable file changes nothing.
    if (file.error().kind != ErrorKind::PasswordProtected && is_older_format(source))
      return make_error(ErrorKind::OldFormat);
    return file.release_error();
  }
  return ParsedStore{ParsedStore::Form::Desktop, std::make_unique<desktop::OneStoreFile>(std::move(*file))};
}

ErrorOr<ParsedStore> read_either(const SourcePtr& source) {
  auto packaged = read_packaging_at(source, 0);
  if (!packaged.is_error()) return packaged;
  auto file = read_desktop(source);
  if (!file.is_error()) return file;
  return packaged.release_error();
}

}  // namespace

const desktop::OneStoreFile* ParsedStore::desktop() const {
  return form == Form::Desktop ? static_cast<const desktop::OneStoreFile*>(store.get()) : nullptr;
}

ErrorOr<ParsedStore> parse_store(const SourcePtr& source) {
  Reader reader = reader_over_source(source);
  Guid guids[4];
  for (auto& guid : guids) {
    auto read = reader.read_guid();
    if (read.is_error()) return read_either(source);
    guid = read.value();
  }
  if (guids[3] == guid_constant(kPackagingFormat)) return read_packaging_at(source, 0);
  if (guids[3] == guid_constant(kDesktopFormat)) {
    if (!guids[2].is_nil()) return read_packaging_at(source, 0);
    auto embedded = fsshttpb::find_embedded_packaging(source);
    if (embedded.found) return read_packaging_at(source, embedded.offset);
    return read_desktop(source);
  }
  return read_either(source);
}

ErrorOr<bool> store_is_section(const ParsedStore& store) {
  StoreType type = TOVRIN_TRY(store.one_store().store_type());
  return type == StoreType::Section;
}

ErrorOr<std::string> file_name_of(std::string_view path) {
  // The last named component: trailing separators and "." components name no file of their
  // own, so a folder written as "Notes/Group/" is still "Group".
  std::string_view last;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i < path.size() && path[i] != '/') continue;
    std::string_view piece = path.substr(start, i - start);
    if (!piece.empty() && piece != ".") last = piece;
    start = i + 1;
  }
  if (last.empty() || last == "..") return make_error(ErrorKind::InvalidPath, "path has no file name");
  return base::lossy_utf8(last);
}

}  // namespace tovrin::parser
