#pragma once
// The keys given to the page that no saved note holds yet. The page takes keys one at a time and
// writes a note's text some time after its keys; when the page goes (its process crashed or was
// killed) before that, the text those keys typed would be lost. The shell counts the keys it gives
// the view as the page counts the ones it takes; the page says which note its keys go into and
// which of them a save has kept, and what is left is written to a journal that the next start
// puts back.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace tovrin::shell {

// What one key press typed: text, a line break, the removal of the character before the caret,
// or nothing that can be put back (a shortcut, a caret move).
struct KeyEffect {
  enum class Kind { none, text, erase };
  Kind kind = Kind::none;
  std::string text;
};

// The effect of a key press with its key value and modifier state (GDK's).
KeyEffect key_effect(unsigned keyval, unsigned state);

// Text typed into one note that no save of it holds.
struct UnsavedTyping {
  std::string note_id;
  std::string text;
  bool operator==(const UnsavedTyping&) const = default;
};

class TypedKeys {
 public:
  // A key press given to the view: the next one in the page's count.
  void given(KeyEffect effect);
  // The page's keys from `from` on go into the note `note_id` (none: into no note).
  void typing_into(std::uint64_t from, std::optional<std::string> note_id);
  // A save of `note_id` (or its journal record) holds the keys up to `through`.
  void kept(std::uint64_t through, const std::string& note_id);
  // A new page counts from zero.
  void restart();
  // The text each note would lose now, in the order it was typed.
  std::vector<UnsavedTyping> unsaved() const;

 private:
  struct Key {
    std::uint64_t number;
    std::optional<std::string> note_id;
    KeyEffect effect;
  };
  struct Target {
    std::uint64_t from;
    std::optional<std::string> note_id;
  };
  std::optional<std::string> target_of(std::uint64_t number) const;
  void forget_typed_elsewhere();

  std::uint64_t count_ = 0;
  std::vector<Key> keys_;
  // Where the page said its keys go, in the order it said it; keys ahead of the page's word wait here.
  std::vector<Target> targets_;
};

// Where the journal is kept: the application's data folder (none when no such folder exists).
std::optional<std::filesystem::path> typing_journal_folder(const std::string& identifier);
// The journal of unsaved typing in `folder`: entries added to those already there.
std::optional<std::string> add_to_typing_journal(const std::filesystem::path& folder,
                                                 const std::vector<UnsavedTyping>& typing);
// The journal's entries as the page reads them (an empty array when there is none).
nlohmann::json read_typing_journal(const std::filesystem::path& folder);
// Removes the journal once its entries are back in their notes.
void clear_typing_journal(const std::filesystem::path& folder);

}  // namespace tovrin::shell
