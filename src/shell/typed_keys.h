#pragma once
// The keys given to the page that no saved note holds yet. The page takes keys one at a time and
// writes a note's text some time after its keys; when the page goes (its process crashed or was
// killed) before that, the text those keys typed would be lost. The shell counts the keys it gives
// the view as the page counts the ones it takes; the page says which note its keys go into and
// which of them a save has kept, and what is left is written to a journal that the next start
// puts back.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtk/gtk.h>
#include <nlohmann/json.hpp>

namespace tovrin::shell {

// What one key press typed: text, a line break, a break within the line (Shift+Enter), the
// removal of the character before the caret (Backspace) or after it (Delete), of the word before or
// after it (with Ctrl), of the line up to the caret or from it (with Ctrl and Shift), a cut of the
// selection, a paste (its text read from the clipboard after the key), or nothing that can be put
// back (another shortcut, a caret move).
struct KeyEffect {
  enum class Kind {
    none,
    text,
    soft_break,
    erase,
    erase_after,
    erase_word,
    erase_word_after,
    erase_line,
    erase_line_after,
    cut,
    paste
  };
  Kind kind = Kind::none;
  std::string text;
};

// The effect of a key press with its key value and modifier state (GDK's).
KeyEffect key_effect(unsigned keyval, unsigned state);

// A modifier key on its own (Shift, Ctrl, Alt, AltGr, the logo key, a lock): no key of the
// count. The page leaves out the same keys by their names, so that both sides count alike however
// often a modifier is pressed on its own or in a chord.
bool is_modifier_key(unsigned keyval);

// Reads key presses as the view's own input method does: a dead key or a compose sequence types
// nothing until its last key, which types the composed character.
class KeyReader {
 public:
  KeyReader();
  ~KeyReader();
  KeyReader(const KeyReader&) = delete;
  KeyReader& operator=(const KeyReader&) = delete;

  KeyEffect read(GdkEventKey* event);

 private:
  static void on_commit(GtkIMContext*, const char* text, gpointer self);

  GtkIMContext* compose_;
  std::string committed_;
};

// Where in its note typing goes: a numbered line of the text and the offset in it (line 0: not
// known; the note's end), or the note's title; with the end of the part selected there, which the
// typing replaces. On a table's line, the offset is in a line of one of its cells.
struct TypingPlace {
  bool title = false;
  std::uint64_t line = 0;
  std::uint64_t offset = 0;
  // The table's cell (0: none; else from 1, row by row) and its line (from 0).
  std::uint64_t cell = 0;
  std::uint64_t cell_line = 0;
  // Where the selected part ends: an offset in the title, or a line (0: none) and an offset in it.
  std::uint64_t end_line = 0;
  std::uint64_t end = 0;
  bool operator==(const TypingPlace&) const = default;
};

// A part selected at the place: the first key of the typing there takes it away.
bool replaces_selection(const TypingPlace& place);

// One step of a run of typing, made again in order at the caret: text typed (a line break in it is
// the Enter key, which goes on with a list) or pasted, or `count` Shift+Enters (a break within the
// line), Backspaces, Deletes, their word-wise forms or those that reach the line's start or end
// (which reach text that was saved, across lines too).
struct TypingStep {
  enum class Kind {
    text,
    paste,
    soft_break,
    erase,
    erase_after,
    erase_word,
    erase_word_after,
    erase_line,
    erase_line_after
  };
  Kind kind = Kind::text;
  std::string text;
  std::uint64_t count = 0;
  bool operator==(const TypingStep&) const = default;
};

// Where the page's keys go: a note, at a place in it.
struct TypingTarget {
  std::string note_id;
  TypingPlace place;
  bool operator==(const TypingTarget&) const = default;
};

// Typing into one note, from a place in it, that no save of it holds: its steps in order.
struct UnsavedTyping {
  std::string note_id;
  TypingPlace place;
  std::vector<TypingStep> steps;
  bool operator==(const UnsavedTyping&) const = default;
};

class TypedKeys {
 public:
  // A key press given to the view: the next one in the page's count.
  void given(KeyEffect effect);
  // The number of the last key given, and of the page it was given to (see pasted).
  std::uint64_t last_key() const { return count_; }
  std::uint64_t page() const { return page_; }
  // The text the paste key `number` of page `page` put in, read from the clipboard after it.
  void pasted(std::uint64_t page, std::uint64_t number, std::string text);
  // A paste key held here still waits for its text.
  bool paste_pending() const;
  // The page's keys from `from` on go into `target` (none: into no note, a search field say).
  void typing_into(std::uint64_t from, std::optional<TypingTarget> target);
  // The page has taken its keys up to `through` (where they went is as it said).
  void seen(std::uint64_t through);
  // A save of a note's text (or title) holds the keys into it up to `through`; the ones after go
  // in at `target`'s place.
  void kept(std::uint64_t through, const TypingTarget& target);
  // A new page counts from zero.
  void restart();
  // The text each note would lose now, in runs from one place each, in the order it was typed.
  // Keys the page had yet to take whose note it had not said (it was busy opening one, say) form
  // runs of their own with no note: kept, as where they would have gone is not known.
  std::vector<UnsavedTyping> unsaved() const;

 private:
  struct Key {
    std::uint64_t number;
    KeyEffect effect;
    // A paste whose text has yet to come.
    bool waiting = false;
  };
  struct Target {
    std::uint64_t from;
    std::optional<TypingTarget> target;
  };
  const Target* target_of(std::uint64_t number) const;
  void forget_typed_elsewhere();

  std::uint64_t count_ = 0;
  // The page's latest word on its count: keys after it it has not taken yet, as far as is known.
  std::uint64_t seen_ = 0;
  // Counts the pages: a paste's text that comes after a new page started is no key of it.
  std::uint64_t page_ = 0;
  std::vector<Key> keys_;
  // Where the page said its keys go, in the order it said it; keys ahead of the page's word wait here.
  std::vector<Target> targets_;
  // The last save of each note's text and title: where the keys after it go in.
  std::vector<Target> kept_;
};

// Where the journal is kept: the application's data folder (none when no such folder exists).
std::optional<std::filesystem::path> typing_journal_folder(const std::string& identifier);
// The journal of unsaved typing in `folder`: entries added to those already there, as many as fit
// in what the journal can hold (a note's id empty: a run whose note is not known). Entries found
// there are kept as they are, for the next start to read (and say what it could not use); a
// journal that cannot be read at all is set aside first. Answers what went wrong, or was left out.
std::optional<std::string> add_to_typing_journal(const std::filesystem::path& folder,
                                                 const std::vector<UnsavedTyping>& typing);
// What a start finds in the journal: its usable entries as the page reads them, how many entries
// were left out as damaged, and where copies of the journal as it was found are kept.
struct TypingJournalRead {
  nlohmann::json entries = nlohmann::json::array();
  std::uint64_t left_out = 0;
  std::vector<std::filesystem::path> set_aside;
  bool operator==(const TypingJournalRead&) const = default;
};
// Reads the journal. An entry that is not one (a wrong field, a byte that is not UTF-8, a count of
// keys past what the writer ever writes in one step) is left out whole: none of it is typed, as a
// part of it could reach saved text its keys never reached. A journal found damaged so is set aside
// as it was and written again with what could be used and a word of what was left out, so that its
// damage is met once and said until the journal is cleared; one that cannot be read at all is set
// aside whole. `log` hears what was left out.
TypingJournalRead read_typing_journal(const std::filesystem::path& folder,
                                      const std::function<void(const std::string&)>& log = {});
// The page's answer: {"entries", "leftOut", "setAside": [paths]}.
nlohmann::json typing_journal_answer(const TypingJournalRead& read);
// Removes the journal once its entries are back in their notes.
void clear_typing_journal(const std::filesystem::path& folder);

}  // namespace tovrin::shell
