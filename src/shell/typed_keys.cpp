#include "shell/typed_keys.h"

#include <gdk/gdk.h>
#include <gdk/gdkkeysyms.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "platform/files.h"
#include "platform/folders.h"
#include "platform/replace_file.h"

namespace tovrin::shell {

namespace {

constexpr const char* kJournalName = "unsaved-typing.json";
// A journal that cannot be used as it stands is kept beside it under this name and the time, out
// of the way of the next start: the only record of what it held.
constexpr std::string_view kDamagedPrefix = "unsaved-typing.json.damaged-";
// Far more than a person types between two saves; a larger file is not ours, and the writer keeps
// under it too.
constexpr std::size_t kJournalCap = std::size_t{16} << 20;
// More Backspaces or line breaks in a row than a person makes between two saves: the writer goes
// on in a new step past it, so a larger count in one step is damage.
constexpr std::uint64_t kStepCountCap = 5'000;
// Stands in for a byte that is not UTF-8, so that the entry holding it can be told and left out
// (a noncharacter: no key or paste gives it).
constexpr std::string_view kBrokenByte = "\xEF\xBF\xBE";

std::string with_broken_bytes_marked(const std::string& text) {
  std::string marked;
  marked.reserve(text.size());
  const char* at = text.data();
  const char* const end = at + text.size();
  while (at < end) {
    const char* bad = nullptr;
    if (g_utf8_validate(at, end - at, &bad)) {
      marked.append(at, end);
      break;
    }
    marked.append(at, bad);
    marked += kBrokenByte;
    at = bad + 1;
  }
  return marked;
}

void erase_last_character(std::string& text) {
  if (text.empty()) return;
  std::size_t end = text.size() - 1;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  text.erase(end);
}

// The step of a key that counts up when repeated: a break within the line or an erasure.
std::optional<TypingStep::Kind> counted(KeyEffect::Kind kind) {
  switch (kind) {
    case KeyEffect::Kind::soft_break: return TypingStep::Kind::soft_break;
    case KeyEffect::Kind::erase: return TypingStep::Kind::erase;
    case KeyEffect::Kind::erase_after: return TypingStep::Kind::erase_after;
    case KeyEffect::Kind::erase_word: return TypingStep::Kind::erase_word;
    case KeyEffect::Kind::erase_word_after: return TypingStep::Kind::erase_word_after;
    case KeyEffect::Kind::erase_line: return TypingStep::Kind::erase_line;
    case KeyEffect::Kind::erase_line_after: return TypingStep::Kind::erase_line_after;
    default: return std::nullopt;
  }
}

// A key's step after the run's last: typed text joins typed text and pasted pasted, and a Backspace
// takes back a character typed or pasted just before it, but for a line break (which in a list
// the Backspace turns into a line of text); the rest count up when repeated, and are made again as
// keys when put back.
void add_step(std::vector<TypingStep>& steps, const KeyEffect& effect) {
  TypingStep* last = steps.empty() ? nullptr : &steps.back();
  if (effect.kind == KeyEffect::Kind::text || effect.kind == KeyEffect::Kind::paste) {
    if (effect.text.empty()) return;
    const auto kind = effect.kind == KeyEffect::Kind::paste ? TypingStep::Kind::paste : TypingStep::Kind::text;
    if (last && last->kind == kind) last->text += effect.text;
    else steps.push_back({kind, effect.text});
    return;
  }
  const auto kind = counted(effect.kind);
  // A cut with nothing selected takes nothing.
  if (!kind) return;
  const bool after_text = last && (last->kind == TypingStep::Kind::text || last->kind == TypingStep::Kind::paste) &&
                          !last->text.ends_with('\n');
  if (*kind == TypingStep::Kind::erase && after_text) {
    erase_last_character(last->text);
    if (last->text.empty()) steps.pop_back();
  } else if (last && last->kind == *kind && last->count < kStepCountCap) {
    ++last->count;
  } else {
    steps.push_back({*kind, {}, 1});
  }
}

constexpr std::pair<TypingStep::Kind, const char*> kErasureNames[] = {
    {TypingStep::Kind::erase, "before"},           {TypingStep::Kind::erase_after, "after"},
    {TypingStep::Kind::erase_word, "word-before"}, {TypingStep::Kind::erase_word_after, "word-after"},
    {TypingStep::Kind::erase_line, "line-before"}, {TypingStep::Kind::erase_line_after, "line-after"},
};

nlohmann::json step_json(const TypingStep& step) {
  if (step.kind == TypingStep::Kind::text) return {{"text", step.text}};
  if (step.kind == TypingStep::Kind::paste) return {{"paste", step.text}};
  if (step.kind == TypingStep::Kind::soft_break) return {{"softBreak", step.count}};
  const auto* name = std::ranges::find(kErasureNames, step.kind, &std::pair<TypingStep::Kind, const char*>::first);
  return {{"erase", name->second}, {"count", step.count}};
}

std::uint64_t count_of(const nlohmann::json& entry, const char* name) {
  const auto value = entry.value(name, nlohmann::json());
  return value.is_number_unsigned() ? value.get<std::uint64_t>() : 0;
}

// A step's count, or none when it is past what the writer puts in one step: no keys typed it.
std::optional<std::uint64_t> step_count(const nlohmann::json& step, const char* name) {
  const auto count = count_of(step, name);
  if (count > kStepCountCap) return std::nullopt;
  return count;
}

// An entry's steps as written, or none when one is not a step; an entry of an earlier form has
// the characters it erased on either side and its text instead.
std::optional<nlohmann::json> steps_of(const nlohmann::json& entry) {
  const auto steps = entry.value("steps", nlohmann::json());
  if (steps.is_null()) {
    const auto before = step_count(entry, "eraseBefore"), after = step_count(entry, "eraseAfter");
    if (!entry.value("text", nlohmann::json()).is_string() || !before || !after) return std::nullopt;
    nlohmann::json earlier = nlohmann::json::array();
    if (*before) earlier.push_back({{"erase", "before"}, {"count", *before}});
    if (*after) earlier.push_back({{"erase", "after"}, {"count", *after}});
    if (const auto& text = entry["text"]; !text.get_ref<const std::string&>().empty()) {
      earlier.push_back({{"text", text}});
    }
    return earlier;
  }
  if (!steps.is_array()) return std::nullopt;
  nlohmann::json read = nlohmann::json::array();
  for (const auto& step : steps) {
    if (!step.is_object()) return std::nullopt;
    if (const auto text = step.value("text", nlohmann::json()); text.is_string()) {
      read.push_back({{"text", text}});
      continue;
    }
    if (const auto pasted = step.value("paste", nlohmann::json()); pasted.is_string()) {
      read.push_back({{"paste", pasted}});
      continue;
    }
    if (step.contains("softBreak")) {
      const auto breaks = step_count(step, "softBreak");
      if (!breaks || *breaks == 0) return std::nullopt;
      read.push_back({{"softBreak", *breaks}});
      continue;
    }
    const auto erase = step.value("erase", nlohmann::json());
    const bool known = std::ranges::any_of(kErasureNames, [&](const auto& name) { return erase == name.second; });
    const auto count = step_count(step, "count");
    if (!known || !count || *count == 0) return std::nullopt;
    read.push_back({{"erase", erase}, {"count", *count}});
  }
  return read;
}

}  // namespace

bool replaces_selection(const TypingPlace& place) {
  if (place.title) return place.end > place.offset;
  return place.line > 0 && (place.end_line > place.line || (place.end_line == place.line && place.end > place.offset));
}

KeyEffect key_effect(unsigned keyval, unsigned state) {
  // Shortcuts type nothing; neither do caret moves, which cannot be made again in a later run.
  const unsigned modifiers = state & (GDK_CONTROL_MASK | GDK_MOD1_MASK | GDK_SUPER_MASK | GDK_META_MASK);
  const bool paste =
      (modifiers == GDK_CONTROL_MASK && (keyval == GDK_KEY_v || keyval == GDK_KEY_V)) ||
      (modifiers == 0 && (state & GDK_SHIFT_MASK) && (keyval == GDK_KEY_Insert || keyval == GDK_KEY_KP_Insert));
  if (paste) return {KeyEffect::Kind::paste, {}};
  const bool shift = state & GDK_SHIFT_MASK;
  const bool delete_key = keyval == GDK_KEY_Delete || keyval == GDK_KEY_KP_Delete;
  // The view's own bindings: Ctrl+X and Shift+Delete cut, Ctrl+Backspace and Ctrl+Delete erase a
  // word, and with Shift too, the line up to the caret or from it.
  if ((modifiers == GDK_CONTROL_MASK && (keyval == GDK_KEY_x || keyval == GDK_KEY_X)) ||
      (modifiers == 0 && shift && delete_key)) {
    return {KeyEffect::Kind::cut, {}};
  }
  if (modifiers == GDK_CONTROL_MASK && keyval == GDK_KEY_BackSpace) {
    return {shift ? KeyEffect::Kind::erase_line : KeyEffect::Kind::erase_word, {}};
  }
  if (modifiers == GDK_CONTROL_MASK && delete_key) {
    return {shift ? KeyEffect::Kind::erase_line_after : KeyEffect::Kind::erase_word_after, {}};
  }
  if (modifiers) return {};
  // Shift+Enter breaks the line where Enter makes a new one.
  if (keyval == GDK_KEY_Return || keyval == GDK_KEY_KP_Enter) {
    return shift ? KeyEffect{KeyEffect::Kind::soft_break, {}} : KeyEffect{KeyEffect::Kind::text, "\n"};
  }
  if (keyval == GDK_KEY_BackSpace) return {KeyEffect::Kind::erase, {}};
  if (delete_key) return {KeyEffect::Kind::erase_after, {}};
  const gunichar character = gdk_keyval_to_unicode(keyval);
  if (character < 0x20 || character == 0x7F) return {};
  char bytes[6];
  const int length = g_unichar_to_utf8(character, bytes);
  return {KeyEffect::Kind::text, std::string(bytes, static_cast<std::size_t>(length))};
}

bool is_modifier_key(unsigned keyval) {
  switch (keyval) {
    case GDK_KEY_Shift_L:
    case GDK_KEY_Shift_R:
    case GDK_KEY_Control_L:
    case GDK_KEY_Control_R:
    case GDK_KEY_Alt_L:
    case GDK_KEY_Alt_R:
    case GDK_KEY_Meta_L:
    case GDK_KEY_Meta_R:
    case GDK_KEY_Super_L:
    case GDK_KEY_Super_R:
    case GDK_KEY_Hyper_L:
    case GDK_KEY_Hyper_R:
    case GDK_KEY_ISO_Level3_Shift:
    case GDK_KEY_ISO_Level5_Shift:
    case GDK_KEY_Mode_switch:
    case GDK_KEY_Caps_Lock:
    case GDK_KEY_Shift_Lock:
    case GDK_KEY_Num_Lock: return true;
    default: return false;
  }
}

KeyReader::KeyReader() : compose_(gtk_im_context_simple_new()) {
  g_signal_connect(compose_, "commit", G_CALLBACK(on_commit), this);
}

KeyReader::~KeyReader() { g_object_unref(compose_); }

void KeyReader::on_commit(GtkIMContext*, const char* text, gpointer data) {
  static_cast<KeyReader*>(data)->committed_ += text;
}

KeyEffect KeyReader::read(GdkEventKey* event) {
  committed_.clear();
  if (!gtk_im_context_filter_keypress(compose_, event)) return key_effect(event->keyval, event->state);
  // Taken by the input method: the composed text once a sequence ends, nothing while it goes on.
  if (committed_.empty()) return {};
  return {KeyEffect::Kind::text, committed_};
}

void TypedKeys::given(KeyEffect effect) {
  ++count_;
  const bool paste = effect.kind == KeyEffect::Kind::paste;
  if (effect.kind != KeyEffect::Kind::none) keys_.push_back({count_, std::move(effect), paste});
}

void TypedKeys::pasted(std::uint64_t page, std::uint64_t number, std::string text) {
  if (page != page_) return;
  auto key = std::ranges::find_if(keys_, [&](const Key& k) { return k.number == number; });
  if (key == keys_.end() || !key->waiting) return;
  key->effect.text = std::move(text);
  key->waiting = false;
}

bool TypedKeys::paste_pending() const {
  return std::ranges::any_of(keys_, [](const Key& key) { return key.waiting; });
}

void TypedKeys::typing_into(std::uint64_t from, std::optional<TypingTarget> target) {
  // Reports come in the page's order; one from before a later one changes nothing after it.
  if (!targets_.empty() && from < targets_.back().from) return;
  seen_ = std::max(seen_, from);
  targets_.push_back({from, std::move(target)});
  forget_typed_elsewhere();
}

void TypedKeys::seen(std::uint64_t through) {
  seen_ = std::max(seen_, through);
  forget_typed_elsewhere();
}

void TypedKeys::kept(std::uint64_t through, const TypingTarget& target) {
  seen_ = std::max(seen_, through);
  auto same_field = [&](const std::optional<TypingTarget>& other) {
    return other && other->note_id == target.note_id && other->place.title == target.place.title;
  };
  std::erase_if(keys_, [&](const Key& key) {
    const Target* to = key.number <= through ? target_of(key.number) : nullptr;
    return to && same_field(to->target);
  });
  auto last = std::ranges::find_if(kept_, [&](const Target& save) { return same_field(save.target); });
  if (last == kept_.end()) kept_.push_back({through, target});
  else if (last->from <= through) *last = {through, target};
}

void TypedKeys::restart() {
  count_ = 0;
  seen_ = 0;
  ++page_;
  keys_.clear();
  targets_.clear();
  kept_.clear();
}

const TypedKeys::Target* TypedKeys::target_of(std::uint64_t number) const {
  // Key n is the page's n-th: it goes where the last report made before it said.
  for (auto target = targets_.rbegin(); target != targets_.rend(); ++target) {
    if (target->from < number) return &*target;
  }
  return nullptr;
}

// Keys the page has taken that went into no note (a search field, a dialog) are nobody's loss.
void TypedKeys::forget_typed_elsewhere() {
  std::erase_if(keys_, [&](const Key& key) {
    const Target* to = target_of(key.number);
    return key.number <= seen_ && !(to && to->target);
  });
  if (targets_.empty()) return;
  // Reports older than every key still held say nothing more.
  const std::uint64_t oldest = keys_.empty() ? targets_.back().from : keys_.front().number;
  while (targets_.size() > 1 && targets_[1].from < oldest) targets_.erase(targets_.begin());
}

std::vector<UnsavedTyping> TypedKeys::unsaved() const {
  std::vector<UnsavedTyping> typing;
  const Target* run = nullptr;
  bool unknown_run = false;
  bool selected = false;
  for (const Key& key : keys_) {
    const Target* to = target_of(key.number);
    if (!to || !to->target) {
      // Taken into no note, or not taken and the page had not said where it would go.
      if (key.number <= seen_) continue;
      if (!unknown_run) typing.push_back({});
      unknown_run = true;
      run = nullptr;
      selected = false;
      add_step(typing.back().steps, key.effect);
      continue;
    }
    if (to != run || unknown_run) {
      unknown_run = false;
      // A run goes in where its report put the caret, or where the note's last save left it,
      // whichever the page said later.
      TypingPlace place = to->target->place;
      for (const Target& save : kept_) {
        if (save.target->note_id == to->target->note_id && save.target->place.title == place.title &&
            save.from >= to->from) {
          place = save.target->place;
        }
      }
      typing.push_back({to->target->note_id, place, {}});
      run = to;
      selected = replaces_selection(place);
    }
    // The first key over a selection takes it away: an erasure or a cut does no more.
    const auto kind = key.effect.kind;
    if (!selected || kind == KeyEffect::Kind::text || kind == KeyEffect::Kind::paste ||
        kind == KeyEffect::Kind::soft_break) {
      add_step(typing.back().steps, key.effect);
    }
    selected = false;
  }
  std::erase_if(typing,
                [](const UnsavedTyping& part) { return part.steps.empty() && !replaces_selection(part.place); });
  return typing;
}

std::optional<std::filesystem::path> typing_journal_folder(const std::string& identifier) {
  auto data = platform::local_app_data_folder();
  if (!data) return std::nullopt;
  return *data / identifier;
}

namespace {

// The journal's text: what cannot be UTF-8 (no typing gives it) is replaced rather than thrown on.
std::string journal_text(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::optional<std::string> write_typing_journal(const std::filesystem::path& folder, const nlohmann::json& entries) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  auto written = platform::replace_file(folder / kJournalName, journal_text(entries), {.mode = 0600});
  if (!written) return written.error().reason();
  return std::nullopt;
}

// The journal's entries as written (none when there is no journal), or why it cannot be read.
std::expected<nlohmann::json, std::string> load_journal(const std::filesystem::path& folder) {
  auto text = platform::read_bounded(folder / kJournalName, kJournalCap);
  if (!text) {
    if (text.error().not_found()) return nlohmann::json::array();
    return std::unexpected(text.error().reason());
  }
  auto parsed = nlohmann::json::parse(with_broken_bytes_marked(*text), nullptr, false);
  if (!parsed.is_array()) return std::unexpected(std::string("it is not a list of entries"));
  return parsed;
}

// Moves the journal, as it is, out of the way under a name of its own; where it went, or none
// when it could not be moved (it is then removed, so that its damage is not met again).
std::optional<std::filesystem::path> set_aside(const std::filesystem::path& folder) {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  ::gmtime_r(&now, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
  for (int attempt = 1; attempt <= 100; ++attempt) {
    std::string name = std::string(kDamagedPrefix) + stamp;
    if (attempt > 1) {
      name += '-';
      name += std::to_string(attempt);
    }
    const auto copy = folder / name;
    const auto moved = platform::rename_no_replace(folder / kJournalName, copy);
    if (moved) return copy;
    if (moved.error() != EEXIST) break;
  }
  std::error_code error;
  std::filesystem::remove(folder / kJournalName, error);
  return std::nullopt;
}

// The journal's word of a copy set aside and of the entries left out of it, kept with the entries
// so that it is said at every start until the journal is cleared.
nlohmann::json aside_word(const std::filesystem::path& copy, std::uint64_t left_out) {
  return {{"setAside", copy.filename().string()}, {"leftOut", left_out}};
}

bool is_aside_word(const nlohmann::json& entry) { return entry.is_object() && entry.contains("setAside"); }

// The copy a word names: one of the journal's own beside it, nothing else.
std::optional<std::filesystem::path> aside_copy(const std::filesystem::path& folder, const nlohmann::json& word) {
  const auto name = word.value("setAside", nlohmann::json());
  if (!name.is_string()) return std::nullopt;
  const auto& text = name.get_ref<const std::string&>();
  if (!text.starts_with(kDamagedPrefix) || text.find('/') != std::string::npos) return std::nullopt;
  return folder / text;
}

// The entry as read, or none when it cannot be used.
std::optional<nlohmann::json> read_entry(const nlohmann::json& entry, std::size_t index) {
  if (!entry.is_object() || !entry.value("noteId", nlohmann::json()).is_string()) return std::nullopt;
  if (journal_text(entry).find(kBrokenByte) != std::string::npos) return std::nullopt;
  auto steps = steps_of(entry);
  if (!steps) return std::nullopt;
  const bool title = entry.value("field", nlohmann::json()) == "title";
  TypingPlace place{.title = title,
                    .line = count_of(entry, "line"),
                    .offset = count_of(entry, "offset"),
                    .cell = count_of(entry, "cell"),
                    .cell_line = count_of(entry, "cellLine"),
                    .end_line = count_of(entry, "endLine"),
                    .end = count_of(entry, "end")};
  // A part of the text selected is one that ends after its start: the first key typed there
  // takes it away, and an empty one taken away would take the character before the caret.
  if (!title && (place.cell > 0 || !replaces_selection(place))) place.end_line = place.end = 0;
  // An entry of an earlier form, with no place, goes at the note's end; one with no id is known by
  // its place in the file, kept with it from here on.
  const auto id = entry.value("id", nlohmann::json());
  return nlohmann::json{{"id", id.is_string() && !id.empty() ? id : nlohmann::json("entry-" + std::to_string(index))},
                        {"noteId", entry["noteId"]},
                        {"field", title ? "title" : "body"},
                        {"line", place.line},
                        {"offset", place.offset},
                        {"endLine", place.end_line},
                        {"end", place.end},
                        {"cell", place.cell},
                        {"cellLine", place.cell_line},
                        {"steps", std::move(*steps)}};
}

}  // namespace

std::optional<std::string> add_to_typing_journal(const std::filesystem::path& folder,
                                                 const std::vector<UnsavedTyping>& typing) {
  if (typing.empty()) return std::nullopt;
  // What is there stays as written: the next start reads it, and says what it cannot use.
  auto found = load_journal(folder);
  nlohmann::json entries = nlohmann::json::array();
  if (found) entries = std::move(*found);
  else if (auto copy = set_aside(folder)) entries.push_back(aside_word(*copy, 0));
  // The reader takes no more than the cap: what would not fit is left out, and said so.
  std::size_t size = journal_text(entries).size();
  std::size_t left_out = 0;
  for (const auto& run : typing) {
    gchar* id = g_uuid_string_random();
    nlohmann::json steps = nlohmann::json::array();
    for (const auto& step : run.steps) steps.push_back(step_json(step));
    nlohmann::json entry = {{"id", id},
                            {"noteId", run.note_id},
                            {"field", run.place.title ? "title" : "body"},
                            {"line", run.place.line},
                            {"offset", run.place.offset},
                            {"endLine", run.place.end_line},
                            {"end", run.place.end},
                            {"cell", run.place.cell},
                            {"cellLine", run.place.cell_line},
                            {"steps", std::move(steps)}};
    g_free(id);
    const std::size_t grows = journal_text(entry).size() + 1;
    if (left_out > 0 || size + grows > kJournalCap) {
      ++left_out;
      continue;
    }
    size += grows;
    entries.push_back(std::move(entry));
  }
  auto failed = write_typing_journal(folder, entries);
  if (failed || left_out == 0) return failed;
  return "the journal is full: " + std::to_string(left_out) + " of " + std::to_string(typing.size()) +
         " runs of typing left out";
}

TypingJournalRead read_typing_journal(const std::filesystem::path& folder,
                                      const std::function<void(const std::string&)>& log) {
  auto say = [&](const std::string& what) {
    if (log) log(what);
  };
  TypingJournalRead read;
  const auto found = load_journal(folder);
  if (!found) {
    const auto copy = set_aside(folder);
    say("The unsaved typing journal cannot be read (" + found.error() +
        "): " + (copy ? "kept as " + copy->string() : "removed, as it could not be moved aside"));
    if (!copy) return read;
    read.set_aside.push_back(*copy);
    if (auto failed = write_typing_journal(folder, nlohmann::json::array({aside_word(*copy, 0)}))) {
      say("The unsaved typing journal could not be written again: " + *failed);
    }
    return read;
  }
  nlohmann::json words = nlohmann::json::array();
  std::uint64_t damaged = 0;
  bool named = true;
  for (std::size_t i = 0; i < found->size(); ++i) {
    const auto& raw = (*found)[i];
    if (is_aside_word(raw)) {
      if (auto copy = aside_copy(folder, raw)) {
        read.set_aside.push_back(*copy);
        read.left_out += count_of(raw, "leftOut");
        words.push_back(raw);
      } else {
        ++damaged;
      }
      continue;
    }
    auto entry = read_entry(raw, i);
    if (!entry) {
      ++damaged;
      continue;
    }
    if (!raw.value("id", nlohmann::json()).is_string()) named = false;
    read.entries.push_back(std::move(*entry));
  }
  if (damaged == 0 && named) return read;
  if (damaged > 0) {
    read.left_out += damaged;
    // The journal as found is the only record of what was left out: kept whole beside it.
    const auto copy = set_aside(folder);
    say("The unsaved typing journal had " + std::to_string(damaged) + " unusable entries: left out, the journal " +
        (copy ? "kept as " + copy->string() : "not kept, as it could not be moved aside"));
    if (copy) {
      read.set_aside.push_back(*copy);
      words.push_back(aside_word(*copy, damaged));
    }
  }
  // Mended on disk, so that the next start does not meet the damage again.
  nlohmann::json mended = read.entries;
  for (auto& word : words) mended.push_back(std::move(word));
  if (auto failed = write_typing_journal(folder, mended)) say("The unsaved typing journal stays damaged: " + *failed);
  return read;
}

nlohmann::json typing_journal_answer(const TypingJournalRead& read) {
  nlohmann::json set_aside = nlohmann::json::array();
  for (const auto& copy : read.set_aside) set_aside.push_back(copy.string());
  return {{"entries", read.entries}, {"leftOut", read.left_out}, {"setAside", std::move(set_aside)}};
}

void clear_typing_journal(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::remove(folder / kJournalName, error);
}

}  // namespace tovrin::shell
