/*
 * Reads a desktop store from its header outward and answers queries on the result. The header's
 * references lead to the free chunk list, the transaction log, the hashed chunk list and the root
 * file node list, in that order. The log has to come before the node lists, because its node
 * counts go into the ListReadState they share, along with one read budget. The queries then work
 * on the header and the object spaces built from the root list.
 */
#include "parser/onestore/desktop/one_store_file.h"

#include <unordered_set>

#include <fmt/format.h>

namespace tovrin::parser::desktop {

namespace {

ErrorOr<std::vector<FreeChunkListFragment>> read_free_chunk_list(const Reader& file, FileChunkReference64x32 ref) {
  std::vector<FreeChunkListFragment> fragments;
  std::unordered_set<std::uint64_t> visited;
  // Fragments never share bytes, so together they hold at most the file; overlapping ones would
  // each re-read most of it.
  const std::uint64_t length = file.source()->len();
  std::uint64_t claimed = 0;
  while (!ref.ends_chain()) {
    TOVRIN_TRY(check_range(ref.stp, ref.cb, length));
    // Each pass adds a new offset or fails, so a chain that points back cannot loop.
    if (!visited.insert(ref.stp).second)
      return one_store_error(fmt::format("The free chunk list returns to the fragment at offset {}", ref.stp) +
                             TOVRIN_HERE);
    // The sum in claimed never exceeds length, so the subtraction cannot wrap. With a length of
    // 1000 and 700 claimed, a fragment of 400 is refused because only 300 bytes are left.
    if (ref.cb > length - claimed)
      return one_store_error(fmt::format("The free chunk list's fragments overlap at offset {}", ref.stp) +
                             TOVRIN_HERE);
    claimed += ref.cb;
    Reader reader = reader_for_range(file, ref.stp, ref.cb);
    FreeChunkListFragment fragment;
    fragment.size = ref.cb;
    fragment.crc = TOVRIN_TRY(reader.read_u32());
    fragment.fcr_next_chunk = TOVRIN_TRY(parse_file_chunk_reference64x32(reader));
    // The crc and the next reference take 16 bytes and each entry another 16, so 32 is the least
    // size with an entry; a size of 50 gives (50 - 16) / 16 = 2 and leaves 2 bytes unread. Below
    // 16 the subtraction would wrap.
    if (ref.cb >= 32) {
      const std::uint64_t count = (ref.cb - 16) / 16;
      for (std::uint64_t i = 0; i < count; ++i) {
        FileChunkReference64 chunk;
        chunk.stp = TOVRIN_TRY(reader.read_u64());
        chunk.cb = TOVRIN_TRY(reader.read_u64());
        fragment.fcr_free_chunk.push_back(chunk);
      }
    }
    ref = fragment.fcr_next_chunk;
    fragments.push_back(std::move(fragment));
  }
  return fragments;
}

ErrorOr<std::vector<FileNodeListFragment>> read_hashed_chunk_list(const Reader& file, FileChunkReference64x32 ref,
                                                                  ListReadState& state) {
  std::vector<FileNodeListFragment> fragments;
  std::unordered_set<std::uint64_t> visited;
  while (!ref.ends_chain()) {
    TOVRIN_TRY(check_range(ref.stp, ref.cb, file.source()->len()));
    if (!visited.insert(ref.stp).second)
      return one_store_error(fmt::format("The hashed chunk list returns to the fragment at offset {}", ref.stp) +
                             TOVRIN_HERE);
    Reader reader = reader_for_range(file, ref.stp, ref.cb);
    fragments.push_back(TOVRIN_TRY(parse_file_node_list_fragment(reader, state, ref.cb)));
    ref = fragments.back().next_fragment;
  }
  return fragments;
}

}  // namespace

std::string OneStoreFile::debug() const { return "OneStoreFile(" + root_file_node_list.debug() + ")"; }

ErrorOr<StoreType> OneStoreFile::store_type() const {
  if (header.guid_file_type == guid_constant(kSectionFileType)) return StoreType::Section;
  if (header.guid_file_type == guid_constant(kTocFileType)) return StoreType::TableOfContents;
  return one_store_error("Invalid GUID on OneStoreFile" + TOVRIN_HERE);
}

const ObjectSpaceAccess& OneStoreFile::data_root() const {
  // The index is valid only after a successful parse; a default-constructed store has no space to
  // refer to.
  return root_file_node_list.object_spaces[root_file_node_list.root_object_space_index];
}

const ObjectSpaceAccess* OneStoreFile::object_space(const CellId& id) const {
  for (const auto& space : root_file_node_list.object_spaces)
    if (space.id == id.first) return &space;
  return nullptr;
}

namespace {

ErrorOr<void> read_root_lists(const Reader& file, OneStoreFile& store, ListReadState& state) {
  const FileChunkReference64x32& root = store.header.fcr_file_node_list_root;
  // Without a root reference the list stays empty, and parse_root_file_node_list then fails for
  // want of a root id.
  if (!root.ends_chain()) {
    Reader list_reader = TOVRIN_TRY(resolve_chunk_reference(root, file));
    store.file_node_list_root = TOVRIN_TRY(parse_file_node_list(list_reader, state, root.cb));
  }
  DesktopParseContext context;
  std::uint64_t carry_over_budget = carry_over_budget_for(file.source()->len());
  // The pointer refers to a local, which outlives the one call that uses the context.
  context.carry_over_budget = &carry_over_budget;
  store.root_file_node_list = TOVRIN_TRY(parse_root_file_node_list(store.file_node_list_root, context));
  return {};
}

}  // namespace

ErrorOr<OneStoreFile> parse_one_store_file(Reader& reader) {
  // A copy taken before parse_header moves the reader; the references below are resolved against
  // it.
  const Reader file = reader;
  OneStoreFile store;
  store.header = TOVRIN_TRY(parse_header(reader));
  store.free_chunk_list = TOVRIN_TRY(read_free_chunk_list(file, store.header.fcr_free_chunk_list));
  TransactionLog log = TOVRIN_TRY(read_transaction_log(file, store.header));
  store.transaction_log = std::move(log.fragments);

  ListReadState state;
  // Points into log, which must therefore outlive the list reading; only its fragments were moved
  // out above.
  state.node_counts = &log.node_counts;
  state.budget = list_read_budget(file.source()->len());
  auto hashed = read_hashed_chunk_list(file, store.header.fcr_hashed_chunk_list, state);
  if (hashed.is_error()) {
    // The hashed objects of a password-protected section are encrypted, so they fail first; the
    // section's own lists, read on, say whether that is why.
    auto rest = read_root_lists(file, store, state);
    // Any other outcome of this second reading, success included, still reports the hashed list's
    // own error.
    if (rest.is_error() && rest.error().kind == ErrorKind::PasswordProtected) return rest.release_error();
    return hashed.release_error();
  }
  store.hashed_chunk_list = std::move(*hashed);
  TOVRIN_TRY(read_root_lists(file, store, state));
  return store;
}

}  // namespace tovrin::parser::desktop
