#include "shell/typed_keys.h"

#include <gdk/gdk.h>
#include <gdk/gdkkeysyms.h>

#include <algorithm>
#include <system_error>

#include "platform/files.h"
#include "platform/folders.h"
#include "platform/replace_file.h"

namespace tovrin::shell {

namespace {

constexpr const char* kJournalName = "unsaved-typing.json";
// Far more than a person types between two saves; a larger file is not ours.
constexpr std::size_t kJournalCap = std::size_t{16} << 20;

void erase_last_character(std::string& text) {
  if (text.empty()) return;
  std::size_t end = text.size() - 1;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  text.erase(end);
}

// The caret stays at the end of what a run holds: an erasure past it reaches saved text.
void erase(UnsavedTyping& part, KeyEffect::Kind kind) {
  if (kind == KeyEffect::Kind::erase_after) ++part.erase_after;
  else if (part.text.empty()) ++part.erase_before;
  else erase_last_character(part.text);
}

// Part of a title selected where a run starts: the run's first key takes it away.
bool replaces_selection(const TypingPlace& place) { return place.title && place.end > place.offset; }

}  // namespace

KeyEffect key_effect(unsigned keyval, unsigned state) {
  // Shortcuts type nothing; neither do caret moves, which cannot be made again in a later run.
  const unsigned modifiers = state & (GDK_CONTROL_MASK | GDK_MOD1_MASK | GDK_SUPER_MASK | GDK_META_MASK);
  const bool paste =
      (modifiers == GDK_CONTROL_MASK && (keyval == GDK_KEY_v || keyval == GDK_KEY_V)) ||
      (modifiers == 0 && (state & GDK_SHIFT_MASK) && (keyval == GDK_KEY_Insert || keyval == GDK_KEY_KP_Insert));
  if (paste) return {KeyEffect::Kind::paste, {}};
  if (modifiers) return {};
  if (keyval == GDK_KEY_Return || keyval == GDK_KEY_KP_Enter) return {KeyEffect::Kind::text, "\n"};
  if (keyval == GDK_KEY_BackSpace) return {KeyEffect::Kind::erase, {}};
  if (keyval == GDK_KEY_Delete || keyval == GDK_KEY_KP_Delete) return {KeyEffect::Kind::erase_after, {}};
  const gunichar character = gdk_keyval_to_unicode(keyval);
  if (character < 0x20 || character == 0x7F) return {};
  char bytes[6];
  const int length = g_unichar_to_utf8(character, bytes);
  return {KeyEffect::Kind::text, std::string(bytes, static_cast<std::size_t>(length))};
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
  targets_.push_back({from, std::move(target)});
  forget_typed_elsewhere();
}

void TypedKeys::kept(std::uint64_t through, const TypingTarget& target) {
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

// Keys the page has passed that went into no note (a search field, a dialog) are nobody's loss.
void TypedKeys::forget_typed_elsewhere() {
  if (targets_.empty()) return;
  const std::uint64_t passed = targets_.back().from;
  std::erase_if(keys_, [&](const Key& key) {
    const Target* to = target_of(key.number);
    return key.number <= passed && !(to && to->target);
  });
  // Reports older than every key still held say nothing more.
  const std::uint64_t oldest = keys_.empty() ? passed : keys_.front().number;
  while (targets_.size() > 1 && targets_[1].from < oldest) targets_.erase(targets_.begin());
}

std::vector<UnsavedTyping> TypedKeys::unsaved() const {
  std::vector<UnsavedTyping> typing;
  const Target* run = nullptr;
  bool selected = false;
  for (const Key& key : keys_) {
    const Target* to = target_of(key.number);
    if (!to || !to->target) continue;
    if (to != run) {
      // A run goes in where its report put the caret, or where the note's last save left it,
      // whichever the page said later.
      TypingPlace place = to->target->place;
      for (const Target& save : kept_) {
        if (save.target->note_id == to->target->note_id && save.target->place.title == place.title &&
            save.from >= to->from) {
          place = save.target->place;
        }
      }
      typing.push_back({to->target->note_id, {}, place});
      run = to;
      selected = replaces_selection(place);
    }
    UnsavedTyping& part = typing.back();
    const auto kind = key.effect.kind;
    if (kind == KeyEffect::Kind::text || kind == KeyEffect::Kind::paste) part.text += key.effect.text;
    else if (!selected) erase(part, kind);
    selected = false;
  }
  std::erase_if(typing, [](const UnsavedTyping& part) {
    return part.text.empty() && part.erase_before == 0 && part.erase_after == 0 && !replaces_selection(part.place);
  });
  return typing;
}

std::optional<std::filesystem::path> typing_journal_folder(const std::string& identifier) {
  auto data = platform::local_app_data_folder();
  if (!data) return std::nullopt;
  return *data / identifier;
}

std::optional<std::string> add_to_typing_journal(const std::filesystem::path& folder,
                                                 const std::vector<UnsavedTyping>& typing) {
  if (typing.empty()) return std::nullopt;
  nlohmann::json entries = read_typing_journal(folder);
  for (const auto& run : typing) {
    gchar* id = g_uuid_string_random();
    entries.push_back({{"id", id},
                       {"noteId", run.note_id},
                       {"text", run.text},
                       {"field", run.place.title ? "title" : "body"},
                       {"line", run.place.line},
                       {"offset", run.place.offset},
                       {"end", run.place.end},
                       {"eraseBefore", run.erase_before},
                       {"eraseAfter", run.erase_after}});
    g_free(id);
  }
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  auto written = platform::replace_file(folder / kJournalName, entries.dump(), {.mode = 0600});
  if (!written) return written.error().reason();
  return std::nullopt;
}

nlohmann::json read_typing_journal(const std::filesystem::path& folder) {
  auto text = platform::read_bounded(folder / kJournalName, kJournalCap);
  nlohmann::json entries = nlohmann::json::array();
  if (!text) return entries;
  const auto parsed = nlohmann::json::parse(*text, nullptr, false);
  if (!parsed.is_array()) return entries;
  auto count = [](const nlohmann::json& entry, const char* name) {
    const auto value = entry.value(name, nlohmann::json());
    return value.is_number_unsigned() ? value.get<std::uint64_t>() : 0;
  };
  for (std::size_t i = 0; i < parsed.size(); ++i) {
    const auto& entry = parsed[i];
    if (!entry.is_object() || !entry.value("noteId", nlohmann::json()).is_string() ||
        !entry.value("text", nlohmann::json()).is_string()) {
      continue;
    }
    // An entry of an earlier form, with no place, goes at the note's end; one with no id is known
    // by its place in the file, which stays until the journal is cleared.
    const auto id = entry.value("id", nlohmann::json());
    entries.push_back({{"id", id.is_string() && !id.empty() ? id : nlohmann::json("entry-" + std::to_string(i))},
                       {"noteId", entry["noteId"]},
                       {"text", entry["text"]},
                       {"field", entry.value("field", nlohmann::json()) == "title" ? "title" : "body"},
                       {"line", count(entry, "line")},
                       {"offset", count(entry, "offset")},
                       {"end", count(entry, "end")},
                       {"eraseBefore", count(entry, "eraseBefore")},
                       {"eraseAfter", count(entry, "eraseAfter")}});
  }
  return entries;
}

void clear_typing_journal(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::remove(folder / kJournalName, error);
}

}  // namespace tovrin::shell
