/*
 * Edits a document by swapping ranges of blocks and keeps, for each swap, the step that reverses
 * it. A new edit pushes onto the undo stack and empties redo; undo and redo pop a step, apply it
 * and push its reverse onto the other stack, recording what moved in `history.last`. Export writes
 * both stacks as lines of text behind a fingerprint of the document, and import accepts them only
 * for a document with the same fingerprint. Cached block fingerprints must be told of each change
 * before they are used again.
 */
#include "engine/history.h"

#include <algorithm>

namespace tovrin::engine {

namespace {

// Applies `step` and returns the step that reverses it.
Step apply(Document& doc, Step step, Change& change) {
  // Counted before the move below empties `step.removed`. For a step at 2 with 3 inserted and 1
  // removed block, 3 blocks come out and 1 goes back; the change is {2, 3, 1} and the returned
  // step holds the 3 blocks with `inserted` 1.
  std::uint32_t removed_count = static_cast<std::uint32_t>(step.removed.size());
  std::vector<Block> taken = doc.blocks.replace(step.from, step.inserted, std::move(step.removed));
  change = {step.from, static_cast<std::uint32_t>(taken.size()), removed_count};
  return Step{step.from, removed_count, std::move(taken), step.group};
}

void append_u64(std::string& out, std::uint64_t v) { out += std::to_string(v); }

// Clears `ok` on failure but does not set it on success, so several reads can share one flag and
// be checked once.
std::uint64_t read_u64(std::string_view s, bool& ok) {
  if (s.empty() || s.size() > 20) {
    ok = false;
    return 0;
  }
  std::uint64_t v = 0;
  for (char c : s) {
    std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    // Tests for overflow before multiplying. With v at 1844674407370955161 a last digit of 5 still
    // fits, giving the largest 64-bit value, while 6 is refused.
    if (c < '0' || c > '9' || v > (UINT64_MAX - digit) / 10) {
      ok = false;
      return 0;
    }
    v = v * 10 + digit;
  }
  return v;
}

// Splits at single spaces into views of the caller's text. Two spaces in a row yield an empty
// word, which makes the callers' word counts fail.
std::vector<std::string_view> words(std::string_view line) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < line.size()) {
    std::size_t j = line.find(' ', i);
    if (j == std::string_view::npos) j = line.size();
    out.push_back(line.substr(i, j - i));
    i = j + 1;
  }
  return out;
}

class LineReader {
 public:
  explicit LineReader(std::string_view text) : text_(text) {}
  bool next(std::string_view& line) {
    // Uses > rather than >=, so text ending in a newline yields one last empty line;
    // import_history allows for it after the redo steps.
    if (pos_ > text_.size()) return false;
    std::size_t end = text_.find('\n', pos_);
    if (end == std::string_view::npos) end = text_.size();
    line = text_.substr(pos_, end - pos_);
    pos_ = end + 1;
    return true;
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

void append_steps(std::string& out, const char* name, const std::vector<Step>& steps, std::size_t limit) {
  std::size_t count = std::min(limit, steps.size());
  out += name;
  out.push_back(' ');
  append_u64(out, count);
  out.push_back('\n');
  // Newest steps sit at the back, so the tail is written, oldest first: with 5 steps and a limit
  // of 2, indices 3 and 4. The group is not written.
  for (std::size_t i = steps.size() - count; i < steps.size(); ++i) {
    const Step& s = steps[i];
    out += "step ";
    append_u64(out, s.from);
    out.push_back(' ');
    append_u64(out, s.inserted);
    out.push_back(' ');
    append_u64(out, s.removed.size());
    out.push_back('\n');
    for (const Block& b : s.removed) {
      out += encode_block(b);
      out.push_back('\n');
    }
  }
}

// Limits that keep a hostile history text from asking for more than it could hold.
constexpr std::uint64_t kMaxImportedSteps = 100000;

// Appends to `steps` as it reads, so a failure can leave some behind; the caller passes a scratch
// history. Nothing is reserved from the stated counts: a count larger than the text can back ends
// at the first missing line. Steps read here keep group 0, so later typing cannot extend them.
bool read_steps(LineReader& lines, std::string_view name, std::vector<Step>& steps) {
  std::string_view line;
  if (!lines.next(line)) return false;
  auto w = words(line);
  bool ok = true;
  if (w.size() != 2 || w[0] != name) return false;
  std::uint64_t count = read_u64(w[1], ok);
  if (!ok || count > kMaxImportedSteps) return false;
  for (std::uint64_t i = 0; i < count; ++i) {
    if (!lines.next(line)) return false;
    w = words(line);
    if (w.size() != 4 || w[0] != "step") return false;
    Step s;
    std::uint64_t from = read_u64(w[1], ok), inserted = read_u64(w[2], ok), removed = read_u64(w[3], ok);
    if (!ok || from > UINT32_MAX || inserted > UINT32_MAX || removed > UINT32_MAX) return false;
    s.from = static_cast<std::uint32_t>(from);
    s.inserted = static_cast<std::uint32_t>(inserted);
    for (std::uint64_t r = 0; r < removed; ++r) {
      if (!lines.next(line)) return false;
      s.removed.push_back(parse_import_text(line).front());
    }
    steps.push_back(std::move(s));
  }
  return true;
}

// Replays the sizes of `steps` (newest last) from a document of `size` blocks: each must fit.
bool steps_fit(const std::vector<Step>& steps, std::size_t size) {
  for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
    // Added in 64 bits so that two large 32-bit values cannot wrap. Passing this test also keeps
    // the subtraction below from going under zero. At size 5, a step at 2 with 3 inserted and 1
    // removed fits and leaves 3 for the next older step.
    if (static_cast<std::uint64_t>(it->from) + it->inserted > size) return false;
    size = size - it->inserted + it->removed.size();
    if (size == 0) return false;
  }
  return true;
}

}  // namespace

bool replace_blocks(Document& doc, History& history, std::uint32_t from, std::uint32_t count, std::vector<Block> blocks,
                    std::uint32_t group) {
  if (from > doc.blocks.size()) return false;
  // `from` may equal the size, which appends. In 10 blocks, a count of 5 at 8 is clipped to 2.
  count = static_cast<std::uint32_t>(std::min<std::size_t>(count, doc.blocks.size() - from));
  // Removing every block leaves one default block in their place, so this must run before
  // `inserted` is counted.
  if (blocks.empty() && count == doc.blocks.size()) blocks.emplace_back();
  std::uint32_t inserted = static_cast<std::uint32_t>(blocks.size());
  std::vector<Block> removed = doc.blocks.replace(from, count, std::move(blocks));
  history.last = {from, count, inserted};
  history.redo.clear();
  Step* top = history.undo.empty() ? nullptr : &history.undo.back();
  // Typing: a second replacement of the same range in the same group extends the step before.
  if (group != 0 && history.may_coalesce && top && top->group == group && top->from == from && top->inserted == count) {
    // The blocks just taken out are dropped: they are only a state between keystrokes, and the
    // step already holds those from before the first one. Only the number undo must take out is
    // updated.
    top->inserted = inserted;
  } else {
    history.undo.push_back(Step{from, inserted, std::move(removed), group});
    if (history.undo.size() > kHistoryDepth) history.undo.erase(history.undo.begin());
  }
  history.may_coalesce = true;
  return true;
}

bool undo(Document& doc, History& history) {
  if (history.undo.empty()) return false;
  Step step = std::move(history.undo.back());
  history.undo.pop_back();
  history.redo.push_back(apply(doc, std::move(step), history.last));
  // Without this, typing after an undo could extend the older step now on top instead of starting
  // its own.
  history.may_coalesce = false;
  return true;
}

bool redo(Document& doc, History& history) {
  if (history.redo.empty()) return false;
  Step step = std::move(history.redo.back());
  history.redo.pop_back();
  history.undo.push_back(apply(doc, std::move(step), history.last));
  history.may_coalesce = false;
  return true;
}

void clear_history(History& history) { history = History{}; }

namespace {

constexpr std::uint64_t kFnvStart = 14695981039346656037ull;  // FNV-1a, 64 bits
constexpr std::uint64_t kFnvPrime = 1099511628211ull;

std::uint64_t fnv_byte(std::uint64_t h, unsigned char c) { return (h ^ c) * kFnvPrime; }

// A block's fingerprint: never 0, which marks one not taken yet.
std::uint64_t block_fingerprint(const Block& b) {
  std::uint64_t h = kFnvStart;
  for (unsigned char c : encode_block(b)) h = fnv_byte(h, c);
  return h ? h : 1;
}

// Feeds each 64-bit value lowest byte first by shifting, so the result does not depend on the
// machine's byte order.
std::uint64_t join_fingerprints(const std::vector<std::uint64_t>& blocks) {
  std::uint64_t h = kFnvStart;
  for (std::uint64_t b : blocks) {
    for (int byte = 0; byte < 8; ++byte) h = fnv_byte(h, static_cast<unsigned char>(b >> (8 * byte)));
  }
  return h;
}

}  // namespace

// Must be called once for each change, in order. `of` notices a missed change only when the block
// count differs; a replacement of equal size would leave an outdated fingerprint in use.
void BlockFingerprints::changed(const Change& change) {
  if (!known_) return;
  if (std::size_t{change.from} + change.removed > blocks_.size()) return reset();
  const auto at = blocks_.begin() + change.from;
  // Typing changes blocks in place: only a change of their number moves the fingerprints after it.
  const std::uint32_t kept = std::min(change.removed, change.inserted);
  // Zero marks these for recomputing. With 1 removed and 3 inserted, one entry is zeroed and two
  // zeros are added. At most one of the two lines below runs, so `at` is not used after an erase
  // or insert has invalidated it.
  std::fill(at, at + kept, 0);
  if (change.removed > kept) blocks_.erase(at + kept, at + change.removed);
  if (change.inserted > kept) blocks_.insert(at + kept, change.inserted - kept, 0);
}

void BlockFingerprints::reset() {
  blocks_.clear();
  known_ = false;
}

// Encodes only the blocks whose entry is 0, then joins all entries again, which costs eight bytes
// a block.
std::uint64_t BlockFingerprints::of(const Document& doc) {
  if (!known_ || blocks_.size() != doc.blocks.size()) blocks_.assign(doc.blocks.size(), 0);
  known_ = true;
  for (std::size_t i = 0; i < blocks_.size(); ++i) {
    if (!blocks_[i]) blocks_[i] = block_fingerprint(doc.blocks[i]);
  }
  return join_fingerprints(blocks_);
}

std::uint64_t document_fingerprint(const Document& doc) {
  BlockFingerprints fingerprints;
  return fingerprints.of(doc);
}

std::uint64_t first_document_fingerprint(const Document& doc) {
  std::uint64_t h = kFnvStart;
  for (const Block& b : doc.blocks) {
    for (unsigned char c : encode_block(b)) h = fnv_byte(h, c);
    // Each block, the last included, is followed by a newline in the hash.
    h = fnv_byte(h, '\n');
  }
  return h;
}

std::string export_history(const Document& doc, const History& history, std::size_t max_undo, std::size_t max_redo,
                           BlockFingerprints& fingerprints) {
  std::string out(kHistoryHeader);
  out += "\ndoc ";
  append_u64(out, doc.blocks.size());
  out.push_back(' ');
  append_u64(out, fingerprints.of(doc));
  out.push_back('\n');
  // read_steps expects this order, and a section is written even when it has no steps, as "undo
  // 0".
  append_steps(out, "undo", history.undo, max_undo);
  append_steps(out, "redo", history.redo, max_redo);
  return out;
}

std::string export_history(const Document& doc, const History& history, std::size_t max_undo, std::size_t max_redo) {
  BlockFingerprints fingerprints;
  return export_history(doc, history, max_undo, max_redo, fingerprints);
}

bool import_history(const Document& doc, History& history, std::string_view text, BlockFingerprints& fingerprints) {
  LineReader lines(text);
  std::string_view line;
  if (!lines.next(line) || (line != kHistoryHeader && line != kFirstHistoryHeader)) return false;
  const bool first = line == kFirstHistoryHeader;
  if (!lines.next(line)) return false;
  auto w = words(line);
  bool ok = true;
  if (w.size() != 3 || w[0] != "doc") return false;
  // The cheap count comparison comes first, so a text for a document of another size is refused
  // before any block is encoded.
  if (read_u64(w[1], ok) != doc.blocks.size() || !ok) return false;
  const std::uint64_t expected = first ? first_document_fingerprint(doc) : fingerprints.of(doc);
  if (read_u64(w[2], ok) != expected || !ok) return false;
  // Read aside and moved into `history` only after every check has passed. The result starts with
  // an empty last change and no typing group to extend.
  History next;
  if (!read_steps(lines, "undo", next.undo) || !read_steps(lines, "redo", next.redo)) return false;
  if (lines.next(line) && !line.empty()) return false;
  // Both stacks are checked from the current size, since each is replayed from the document as it
  // stands.
  if (!steps_fit(next.undo, doc.blocks.size()) || !steps_fit(next.redo, doc.blocks.size())) return false;
  history = std::move(next);
  return true;
}

bool import_history(const Document& doc, History& history, std::string_view text) {
  BlockFingerprints fingerprints;
  return import_history(doc, history, text, fingerprints);
}

}  // namespace tovrin::engine
