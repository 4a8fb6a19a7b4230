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

}  // namespace

KeyEffect key_effect(unsigned keyval, unsigned state) {
  // Shortcuts type nothing; neither do caret moves, which cannot be made again in a later run.
  if (state & (GDK_CONTROL_MASK | GDK_MOD1_MASK | GDK_SUPER_MASK | GDK_META_MASK)) return {};
  if (keyval == GDK_KEY_Return || keyval == GDK_KEY_KP_Enter) return {KeyEffect::Kind::text, "\n"};
  if (keyval == GDK_KEY_BackSpace) return {KeyEffect::Kind::erase, {}};
  const gunichar character = gdk_keyval_to_unicode(keyval);
  if (character < 0x20 || character == 0x7F) return {};
  char bytes[6];
  const int length = g_unichar_to_utf8(character, bytes);
  return {KeyEffect::Kind::text, std::string(bytes, static_cast<std::size_t>(length))};
}

void TypedKeys::given(KeyEffect effect) {
  ++count_;
  if (effect.kind != KeyEffect::Kind::none) keys_.push_back({count_, std::nullopt, std::move(effect)});
}

void TypedKeys::typing_into(std::uint64_t from, std::optional<std::string> note_id) {
  // Reports come in the page's order; one from before a later one changes nothing after it.
  if (!targets_.empty() && from < targets_.back().from) return;
  targets_.push_back({from, std::move(note_id)});
  forget_typed_elsewhere();
}

void TypedKeys::kept(std::uint64_t through, const std::string& note_id) {
  std::erase_if(keys_, [&](const Key& key) { return key.number <= through && target_of(key.number) == note_id; });
}

void TypedKeys::restart() {
  count_ = 0;
  keys_.clear();
  targets_.clear();
}

std::optional<std::string> TypedKeys::target_of(std::uint64_t number) const {
  // Key n is the page's n-th: it goes where the last report made before it said.
  for (auto target = targets_.rbegin(); target != targets_.rend(); ++target) {
    if (target->from < number) return target->note_id;
  }
  return std::nullopt;
}

// Keys the page has passed that went into no note (a search field, a dialog) are nobody's loss.
void TypedKeys::forget_typed_elsewhere() {
  if (targets_.empty()) return;
  const std::uint64_t passed = targets_.back().from;
  std::erase_if(keys_, [&](const Key& key) { return key.number <= passed && !target_of(key.number); });
  // Reports older than every key still held say nothing more.
  const std::uint64_t oldest = keys_.empty() ? passed : keys_.front().number;
  while (targets_.size() > 1 && targets_[1].from < oldest) targets_.erase(targets_.begin());
}

std::vector<UnsavedTyping> TypedKeys::unsaved() const {
  std::vector<UnsavedTyping> typing;
  for (const Key& key : keys_) {
    auto note = target_of(key.number);
    if (!note) continue;
    if (typing.empty() || typing.back().note_id != *note) typing.push_back({*note, {}});
    std::string& text = typing.back().text;
    // An erasure past what is held here reaches saved text, which stays as it was saved.
    if (key.effect.kind == KeyEffect::Kind::erase) erase_last_character(text);
    else text += key.effect.text;
  }
  std::erase_if(typing, [](const UnsavedTyping& run) { return run.text.empty(); });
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
  for (const auto& run : typing) entries.push_back({{"noteId", run.note_id}, {"text", run.text}});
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
  for (const auto& entry : parsed) {
    if (entry.is_object() && entry.value("noteId", nlohmann::json()).is_string() &&
        entry.value("text", nlohmann::json()).is_string()) {
      entries.push_back({{"noteId", entry["noteId"]}, {"text", entry["text"]}});
    }
  }
  return entries;
}

void clear_typing_journal(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::remove(folder / kJournalName, error);
}

}  // namespace tovrin::shell
