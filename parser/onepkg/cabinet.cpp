/*
 * Unpacks cabinet archives held in memory by giving libmspack callbacks that read from a byte span
 * and write to a caller's sink. Opening installs the callbacks, has the library parse the archive
 * and lists its files folder by folder. Reading an entry points the shared system at a record made
 * for that call, runs the extraction, and judges the outcome from the record as well as from the
 * library's code. The write callback enforces the limits while output is produced. That record and
 * the decompressor are shared state, so one Cabinet can serve only one read at a time.
 */
#include "parser/onepkg/cabinet.h"

#include <mspack.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <unordered_map>

#include "base/utf8.h"

namespace tovrin::parser::onepkg {
namespace {

// One entry's read: where its bytes go, how many may come, and its first bytes as they arrive.
struct EntryRead {
  const Cabinet::EntrySink* sink = nullptr;
  std::uint64_t limit = 0;
  std::uint64_t written = 0;
  std::span<const Cabinet::Head> heads;
  // Filled over as many writes as it takes, since the first piece may be shorter than 16 bytes.
  Cabinet::Head head{};
  // Tells a deliberate stop from a real write error; libmspack sees -1 for both.
  bool head_refused = false;
};

// libmspack reaches every byte through an mspack_system; ours serves the cabinet from the
// caller's buffer and hands decompressed output to the reader's sink, piece by piece.
struct MemoryFile {
  bool writing = false;
  std::span<const std::uint8_t> input;
  std::size_t position = 0;
  EntryRead* read = nullptr;
  // Points into the MemorySystem, so what is spent here stays spent after this handle is closed.
  std::uint64_t* budget = nullptr;
};

// libmspack keeps the address of `base`, so this must not move while the decompressor lives. It
// sits in the heap-allocated State; moving a Cabinet moves only the pointer to that.
struct MemorySystem {
  mspack_system base;  // first member: libmspack hands this pointer back to us
  std::span<const std::uint8_t> input;
  EntryRead* read = nullptr;
  // What all reads together may still write.
  std::uint64_t budget = std::numeric_limits<std::uint64_t>::max();
};

// Ignores the file name: a read handle covers the whole cabinet from position 0, and a write
// handle goes to the read in progress. Other modes, or writing with no read in progress, give
// null, which libmspack takes as a failed open.
mspack_file* mem_open(mspack_system* self, const char*, int mode) {
  auto* sys = reinterpret_cast<MemorySystem*>(self);
  auto* file = new (std::nothrow) MemoryFile;
  if (file == nullptr) return nullptr;
  if (mode == MSPACK_SYS_OPEN_READ) {
    file->input = sys->input;
  } else if (mode == MSPACK_SYS_OPEN_WRITE && sys->read != nullptr) {
    file->writing = true;
    file->read = sys->read;
    file->budget = &sys->budget;
  } else {
    delete file;
    return nullptr;
  }
  return reinterpret_cast<mspack_file*>(file);
}

void mem_close(mspack_file* f) { delete reinterpret_cast<MemoryFile*>(f); }

// Near the end it gives fewer bytes than asked, and 0 at the end, without an error: with 10 left
// and 32 wanted, it copies and returns 10.
int mem_read(mspack_file* f, void* buffer, int bytes) {
  auto* file = reinterpret_cast<MemoryFile*>(f);
  if (file->writing || bytes < 0) return -1;
  std::size_t left = file->position < file->input.size() ? file->input.size() - file->position : 0;
  std::size_t n = std::min<std::size_t>(left, static_cast<std::size_t>(bytes));
  if (n > 0) std::memcpy(buffer, file->input.data() + file->position, n);
  file->position += n;
  return static_cast<int>(n);
}

int mem_write(mspack_file* f, void* buffer, int bytes) {
  auto* file = reinterpret_cast<MemoryFile*>(f);
  if (!file->writing || bytes < 0) return -1;
  // `written` never passes `limit`, so the subtraction in the next check cannot wrap.
  EntryRead& read = *file->read;
  // Never grow past the entry's declared length, whatever the decompressor produces.
  if (static_cast<std::uint64_t>(bytes) > read.limit - read.written) return -1;
  // The whole piece is charged before its head is looked at and is not given back if a later step
  // fails, so failed reads use up the total too.
  if (static_cast<std::uint64_t>(bytes) > *file->budget) return -1;
  *file->budget -= static_cast<std::uint64_t>(bytes);
  std::span<const std::uint8_t> piece(static_cast<const std::uint8_t*>(buffer), static_cast<std::size_t>(bytes));
  const std::uint64_t before = read.written;
  // The head can arrive in parts: with 10 bytes written and a piece of 100, `taken` is 6 and
  // completes it. An entry shorter than 16 bytes never completes it and so is not compared.
  if (!read.heads.empty() && before < read.head.size()) {
    const std::size_t taken = std::min<std::size_t>(piece.size(), read.head.size() - before);
    std::copy_n(piece.begin(), taken, read.head.begin() + before);
    // Once the head is there, a file that cannot be what it is named costs nothing more: only
    // its head is kept.
    if (before + taken == read.head.size() &&
        std::find(read.heads.begin(), read.heads.end(), read.head) == read.heads.end()) {
      read.head_refused = true;
      // Counts the kept head, so that read_entry can report 16 bytes as a success although the -1
      // below makes libmspack give up.
      read.written += taken;
      (void)(*read.sink)(piece.first(taken));
      return -1;
    }
  }
  read.written += piece.size();
  return (*read.sink)(piece) ? bytes : -1;
}

int mem_seek(mspack_file* f, off_t offset, int mode) {
  auto* file = reinterpret_cast<MemoryFile*>(f);
  if (file->writing) return -1;
  off_t base = 0;
  switch (mode) {
    case MSPACK_SYS_SEEK_START: base = 0; break;
    case MSPACK_SYS_SEEK_CUR: base = static_cast<off_t>(file->position); break;
    case MSPACK_SYS_SEEK_END: base = static_cast<off_t>(file->input.size()); break;
    default: return -1;
  }
  // `base` is never negative, so only a positive offset can overflow; a negative one can at worst
  // give a negative target, refused below. Seeking exactly to the end is allowed.
  if (offset > 0 && base > std::numeric_limits<off_t>::max() - offset) return -1;
  off_t target = base + offset;
  if (target < 0 || static_cast<std::uint64_t>(target) > file->input.size()) return -1;
  file->position = static_cast<std::size_t>(target);
  return 0;
}

off_t mem_tell(mspack_file* f) {
  auto* file = reinterpret_cast<MemoryFile*>(f);
  return file->writing ? static_cast<off_t>(file->read->written) : static_cast<off_t>(file->position);
}

void mem_message(mspack_file*, const char*, ...) {}

void* mem_alloc(mspack_system*, size_t bytes) { return std::malloc(bytes); }
void mem_free(void* p) { std::free(p); }
// libmspack passes the source first, the reverse of memmove.
void mem_copy(void* src, void* dest, size_t bytes) { std::memmove(dest, src, bytes); }

std::string error_text(int code) {
  switch (code) {
    case MSPACK_ERR_OK: return "no error";
    case MSPACK_ERR_ARGS: return "bad arguments";
    case MSPACK_ERR_OPEN: return "cannot open the data";
    case MSPACK_ERR_READ: return "read error";
    case MSPACK_ERR_WRITE: return "write error";
    case MSPACK_ERR_SEEK: return "seek error";
    case MSPACK_ERR_NOMEMORY: return "out of memory";
    case MSPACK_ERR_SIGNATURE: return "not a cabinet (bad signature)";
    case MSPACK_ERR_DATAFORMAT: return "bad or corrupt cabinet data";
    case MSPACK_ERR_CHECKSUM: return "checksum mismatch";
    case MSPACK_ERR_CRUNCH: return "compression error";
    case MSPACK_ERR_DECRUNCH: return "decompression error";
    default: return "cabinet error " + std::to_string(code);
  }
}

Error cabinet_error(std::string message) { return make_error(ErrorKind::IO, std::move(message)); }

std::string latin1_to_utf8(const char* bytes) {
  std::string out;
  // Latin-1 bytes equal their code points, so 0xE9 becomes U+00E9. Without the cast, bytes from
  // 0x80 up would be negative where char is signed.
  for (const char* p = bytes; *p != '\0'; ++p) base::append_utf8(out, static_cast<unsigned char>(*p));
  return out;
}

}  // namespace

std::optional<CabinetCounts> declared_counts(std::span<const std::uint8_t> bytes) {
  // The header: "MSCF", then at offset 26 the folder count and at 28 the file count, 16 bits each.
  if (bytes.size() < 30 || std::memcmp(bytes.data(), "MSCF", 4) != 0) return std::nullopt;
  // Little-endian: the bytes 0x34 0x12 give 0x1234. The length check above covers the last byte
  // read, at 29.
  auto u16 = [&](std::size_t at) { return static_cast<std::size_t>(bytes[at] | (bytes[at + 1] << 8)); };
  return CabinetCounts{u16(26), u16(28)};
}

struct Cabinet::State {
  MemorySystem system{};
  mscab_decompressor* decompressor = nullptr;
  mscabd_cabinet* cabinet = nullptr;
  std::vector<CabinetEntry> entries;
  std::vector<mscabd_file*> files;  // parallel to entries

  // The cabinet is closed before the decompressor that made it is destroyed, and both while
  // `system`, whose callbacks they use, is still alive. After a failed open either pointer may be
  // null.
  ~State() {
    if (decompressor != nullptr) {
      if (cabinet != nullptr) decompressor->close(decompressor, cabinet);
      mspack_destroy_cab_decompressor(decompressor);
    }
  }
};

Cabinet::Cabinet(std::unique_ptr<State> state) : state_(std::move(state)) {}
Cabinet::Cabinet(Cabinet&&) noexcept = default;
Cabinet& Cabinet::operator=(Cabinet&&) noexcept = default;
Cabinet::~Cabinet() = default;

ErrorOr<Cabinet> Cabinet::open(std::span<const std::uint8_t> bytes) {
  int selftest = 0;
  // Checks that this build and the library agree on the size of off_t, which mem_seek and mem_tell
  // pass between them.
  MSPACK_SYS_SELFTEST(selftest);
  if (selftest != MSPACK_ERR_OK) return cabinet_error("the cabinet library is unusable: " + error_text(selftest));

  auto state = std::make_unique<State>();
  state->system.base = mspack_system{mem_open,    mem_close, mem_read, mem_write, mem_seek, mem_tell,
                                     mem_message, mem_alloc, mem_free, mem_copy,  nullptr};
  state->system.input = bytes;
  state->decompressor = mspack_create_cab_decompressor(&state->system.base);
  if (state->decompressor == nullptr) return cabinet_error(std::string("cannot create a cabinet reader"));
  state->cabinet = state->decompressor->open(state->decompressor, "package");
  if (state->cabinet == nullptr) return cabinet_error(error_text(state->decompressor->last_error(state->decompressor)));

  // Folder after folder in archive order, and within a folder the entries in their order: each
  // folder's entries gathered in one pass over the files, not one pass per folder.
  std::unordered_map<const mscabd_folder*, std::size_t> folder_index;
  // The size is taken before the insertion, so the first folder gets 0 and the next 1.
  for (mscabd_folder* folder = state->cabinet->folders; folder != nullptr; folder = folder->next)
    folder_index.emplace(folder, folder_index.size());
  std::vector<std::vector<mscabd_file*>> by_folder(folder_index.size());
  for (mscabd_file* file = state->cabinet->files; file != nullptr; file = file->next) {
    // A file whose folder is not in the cabinet's list is left out of the entries.
    auto found = folder_index.find(file->folder);
    if (found != folder_index.end()) by_folder[found->second].push_back(file);
  }
  for (std::size_t folder = 0; folder < by_folder.size(); ++folder) {
    for (mscabd_file* file : by_folder[folder]) {
      std::string name =
          (file->attribs & MSCAB_ATTRIB_UTF_NAME) != 0 ? std::string(file->filename) : latin1_to_utf8(file->filename);
      // The size before the push is the place this entry and its file take in both vectors;
      // read_entry finds the file by it.
      state->entries.push_back(
          CabinetEntry{std::move(name), file->length, state->entries.size(), folder, file->offset});
      state->files.push_back(file);
    }
  }
  return Cabinet(std::move(state));
}

const std::vector<CabinetEntry>& Cabinet::entries() const { return state_->entries; }

ErrorOr<void> Cabinet::check_entry(const CabinetEntry& entry) const {
  if (entry.index >= state_->files.size()) return cabinet_error(std::string("no such entry"));
  const mscabd_file* file = state_->files[entry.index];
  if (file->folder == nullptr) return cabinet_error(std::string("entry has no folder"));
  // comp_type also carries the compression level; the macro keeps only the method.
  switch (MSCABD_COMP_METHOD(file->folder->comp_type)) {
    case MSCAB_COMP_NONE:
    case MSCAB_COMP_MSZIP:
    case MSCAB_COMP_LZX: return {};
    case MSCAB_COMP_QUANTUM: return cabinet_error(std::string("Quantum decompression is not yet supported."));
    default: return cabinet_error(std::string("unknown compression method"));
  }
}

// Replaces what is left of the total; it does not add to it or subtract from it.
void Cabinet::limit_output(std::uint64_t total) { state_->system.budget = total; }

ErrorOr<std::uint64_t> Cabinet::read_entry(const CabinetEntry& entry, const EntrySink& sink,
                                           std::span<const Head> heads) {
  TOVRIN_TRY(check_entry(entry));
  // Refused before any decompression: with 100 bytes left, an entry of 150 fails without its sink
  // being called.
  if (entry.length > state_->system.budget)
    return cabinet_error(std::string("the package unpacks to more than its limit"));
  EntryRead read{&sink, entry.length, 0, heads};
  // Must be set before extract, whose opening of the output goes through mem_open, and cleared
  // after it, because `read` is a local.
  state_->system.read = &read;
  int rc = state_->decompressor->extract(state_->decompressor, state_->files[entry.index], "entry");
  state_->system.read = nullptr;
  // Comes before the test of `rc`, which here holds only the write error that mem_write caused
  // itself.
  if (read.head_refused) return read.written;
  if (rc != MSPACK_ERR_OK) return cabinet_error(error_text(rc));
  if (read.written != entry.length) return cabinet_error(std::string("entry is shorter than its declared length"));
  return read.written;
}

}  // namespace tovrin::parser::onepkg
