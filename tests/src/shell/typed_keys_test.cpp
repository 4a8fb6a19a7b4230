#include "shell/typed_keys.h"

#include <gdk/gdk.h>
#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace tovrin::shell {
namespace {

KeyEffect typed(char c) { return {KeyEffect::Kind::text, std::string(1, c)}; }

void type(TypedKeys& keys, const std::string& text) {
  for (char c : text) {
    if (c == '\b') keys.given({KeyEffect::Kind::erase, {}});
    else if (c == '\177') keys.given({KeyEffect::Kind::erase_after, {}});
    else keys.given(typed(c));
  }
}

TEST(KeyEffect, TextLineBreaksAndErasuresOnlyWithoutShortcutModifiers) {
  struct Case {
    unsigned keyval;
    unsigned state;
    KeyEffect::Kind kind;
    std::string text;
  };
  const Case cases[] = {
      {GDK_KEY_a, 0, KeyEffect::Kind::text, "a"},
      {GDK_KEY_A, GDK_SHIFT_MASK, KeyEffect::Kind::text, "A"},
      {GDK_KEY_space, 0, KeyEffect::Kind::text, " "},
      {GDK_KEY_eacute, 0, KeyEffect::Kind::text, "\xC3\xA9"},
      {GDK_KEY_Return, 0, KeyEffect::Kind::text, "\n"},
      {GDK_KEY_KP_Enter, 0, KeyEffect::Kind::text, "\n"},
      {GDK_KEY_BackSpace, 0, KeyEffect::Kind::erase, ""},
      {GDK_KEY_Delete, 0, KeyEffect::Kind::erase_after, ""},
      {GDK_KEY_KP_Delete, 0, KeyEffect::Kind::erase_after, ""},
      {GDK_KEY_z, GDK_CONTROL_MASK, KeyEffect::Kind::none, ""},
      {GDK_KEY_v, GDK_CONTROL_MASK, KeyEffect::Kind::paste, ""},
      {GDK_KEY_V, GDK_CONTROL_MASK | GDK_SHIFT_MASK, KeyEffect::Kind::paste, ""},
      {GDK_KEY_Insert, GDK_SHIFT_MASK, KeyEffect::Kind::paste, ""},
      {GDK_KEY_v, GDK_CONTROL_MASK | GDK_MOD1_MASK, KeyEffect::Kind::none, ""},
      {GDK_KEY_Insert, 0, KeyEffect::Kind::none, ""},
      {GDK_KEY_F4, GDK_MOD1_MASK, KeyEffect::Kind::none, ""},
      {GDK_KEY_Left, 0, KeyEffect::Kind::none, ""},
      {GDK_KEY_Shift_L, 0, KeyEffect::Kind::none, ""},
      {GDK_KEY_Escape, 0, KeyEffect::Kind::none, ""},
  };
  for (const auto& c : cases) {
    const KeyEffect effect = key_effect(c.keyval, c.state);
    EXPECT_EQ(effect.kind, c.kind) << gdk_keyval_name(c.keyval);
    EXPECT_EQ(effect.text, c.text) << gdk_keyval_name(c.keyval);
  }
}

TypingTarget into(const std::string& note, TypingPlace place = {}) { return {note, place}; }
UnsavedTyping lost(const std::string& note, const std::string& text, TypingPlace place = {},
                   std::uint64_t erase_before = 0, std::uint64_t erase_after = 0) {
  return {note, text, place, erase_before, erase_after};
}

// The page's reports (where keys go from which count on, what a save kept) arrive after the keys
// they speak of were given; what is left is the text each note would lose, in typing order.
TEST(TypedKeys, WhatIsLeftIsTheTextNoSaveHoldsPerNoteInOrder) {
  TypedKeys keys;
  keys.typing_into(0, into("a"));
  type(keys, "hello");      // keys 1-5 into a
  keys.kept(3, into("a"));  // a save holds "hel"
  keys.given({});           // key 6, a Shift: types nothing
  type(keys, " wor\bld");   // keys 7-13
  EXPECT_EQ(keys.unsaved(), (std::vector<UnsavedTyping>{lost("a", "lo wold")}));

  // A click into a search field after key 13, then into note b after key 16.
  keys.typing_into(13, std::nullopt);
  type(keys, "fox");  // keys 14-16, into the search field
  keys.typing_into(16, into("b"));
  type(keys, "x\b\bZ");  // keys 17-20 into b; the second erasure reaches saved text
  EXPECT_EQ(keys.unsaved(), (std::vector<UnsavedTyping>{lost("a", "lo wold"), lost("b", "Z", {}, 1)}));

  // A save of b says nothing of a's keys, even of earlier ones.
  keys.kept(20, into("b"));
  EXPECT_EQ(keys.unsaved(), (std::vector<UnsavedTyping>{lost("a", "lo wold")}));
  keys.kept(13, into("a"));
  EXPECT_TRUE(keys.unsaved().empty());

  // Keys given before the page's report of where they go wait for it.
  type(keys, "ok");  // keys 21-22
  keys.typing_into(20, into("a"));
  EXPECT_EQ(keys.unsaved(), (std::vector<UnsavedTyping>{lost("a", "ok")}));
  keys.restart();
  EXPECT_TRUE(keys.unsaved().empty());
}

// Erasures past the typing reach the saved text on either side of the place, however they mix
// with the typing; in a title, the first key takes away the part selected.
TEST(TypedKeys, ErasuresOfSavedTextAreKeptWithTheirRun) {
  const TypingPlace line3{.line = 3, .offset = 4}, title{.title = true, .offset = 6, .end = 10};
  const TypingPlace caret_in_title{.title = true, .offset = 6, .end = 6};
  struct Case {
    const char* what;
    TypingPlace place;
    const char* keys;
    std::vector<UnsavedTyping> left;
  };
  const Case cases[] = {
      {"backspaces into the text before", line3, "\b\bxy", {lost("a", "xy", line3, 2)}},
      {"typing erased, then one more", line3, "ab\b\b\b", {lost("a", "", line3, 1)}},
      {"deletes after the caret", line3, "a\177\177b", {lost("a", "ab", line3, 0, 2)}},
      {"typed then erased: nothing", line3, "ab\b\b", {}},
      {"a title's selection taken by a backspace", title, "\b", {lost("a", "", title)}},
      {"then one more", title, "\b\b", {lost("a", "", title, 1)}},
      {"a title's selection typed over", title, "x\b\b", {lost("a", "", title, 1)}},
      {"a title's caret", caret_in_title, "\177", {lost("a", "", caret_in_title, 0, 1)}},
  };
  for (const Case& c : cases) {
    TypedKeys keys;
    keys.typing_into(0, into("a", c.place));
    type(keys, c.keys);
    EXPECT_EQ(keys.unsaved(), c.left) << c.what;
  }
}

// A paste's text comes from the clipboard after its key, and goes where the key was, among the
// typing; one that comes after a new page started is nobody's.
TEST(TypedKeys, APastesTextTakesItsKeysPlace) {
  TypedKeys keys;
  keys.typing_into(0, into("a"));
  type(keys, "ab");
  keys.given({KeyEffect::Kind::paste, {}});  // key 3
  const std::uint64_t paste = keys.last_key(), page = keys.page();
  type(keys, "c");
  EXPECT_EQ(keys.unsaved(), (std::vector<UnsavedTyping>{lost("a", "abc")}));
  keys.pasted(page, paste, " pasted ");
  keys.pasted(page, paste + 1, "not a paste");
  EXPECT_EQ(keys.unsaved(), (std::vector<UnsavedTyping>{lost("a", "ab pasted c")}));
  keys.restart();
  keys.typing_into(0, into("a"));
  type(keys, "xyz");
  keys.pasted(page, 2, "late");
  EXPECT_EQ(keys.unsaved(), (std::vector<UnsavedTyping>{lost("a", "xyz")}));
}

// Each run of typing goes back where it was typed: where the caret was put (a click, an arrow key),
// or where the note's last save left it, whichever the page said later; the title's keys are kept
// apart from the text's, until a rename holds them.
TEST(TypedKeys, RunsKeepTheirPlaceInTheTextOrTitle) {
  const TypingPlace line2{.line = 2, .offset = 4}, line5{.line = 5, .offset = 0}, line7{.line = 7, .offset = 1};
  const TypingPlace title{.title = true, .offset = 6, .end = 10};
  TypedKeys keys;
  keys.typing_into(0, into("a", line2));
  type(keys, "abc");               // keys 1-3 at line 2
  keys.kept(2, into("a", line5));  // a save holds "ab"; the caret was then at line 5
  keys.typing_into(3, into("a", line7));
  type(keys, "de");  // keys 4-5 at line 7, after a click
  keys.typing_into(5, into("a", title));
  type(keys, "May\n");  // keys 6-9 over a part of the title, then Enter
  EXPECT_EQ(keys.unsaved(),
            (std::vector<UnsavedTyping>{lost("a", "c", line5), lost("a", "de", line7), lost("a", "May\n", title)}));
  // A save of the text keeps none of the title's keys, and a rename none of the text's.
  keys.kept(9, into("a", line7));
  EXPECT_EQ(keys.unsaved(), (std::vector<UnsavedTyping>{lost("a", "May\n", title)}));
  keys.typing_into(9, into("a", title));
  type(keys, "!");  // key 10, the title again
  const TypingPlace renamed{.title = true, .offset = 9, .end = 9};
  keys.kept(9, into("a", renamed));
  EXPECT_EQ(keys.unsaved(), (std::vector<UnsavedTyping>{lost("a", "!", renamed)}));
}

// The journal's entries without their ids, which must be there, one for each, and stay as they
// are read again.
nlohmann::json without_ids(const std::filesystem::path& folder) {
  nlohmann::json entries = read_typing_journal(folder);
  std::set<std::string> ids;
  for (auto& entry : entries) {
    const auto id = entry.value("id", std::string());
    EXPECT_FALSE(id.empty()) << entry;
    ids.insert(id);
    entry.erase("id");
  }
  EXPECT_EQ(ids.size(), entries.size()) << "two entries with one id";
  const nlohmann::json again = read_typing_journal(folder);
  for (std::size_t i = 0; i < again.size() && i < entries.size(); ++i) {
    EXPECT_TRUE(ids.contains(again[i].value("id", std::string()))) << "an id changed on reading";
  }
  return entries;
}

TEST(TypingJournal, EntriesAddUpAcrossCrashesAndGoOnceClearedAndBrokenFilesReadAsEmpty) {
  const auto folder = std::filesystem::temp_directory_path() / ("typed-keys-" + std::to_string(getpid()));
  std::filesystem::remove_all(folder);
  EXPECT_EQ(read_typing_journal(folder), nlohmann::json::array());
  EXPECT_FALSE(add_to_typing_journal(folder, {lost("a", "one", {.line = 3, .offset = 2}, 2, 1)}).has_value());
  EXPECT_FALSE(
      add_to_typing_journal(folder, {lost("b", "two\n"), lost("a", "x", {.title = true, .offset = 1, .end = 4})})
          .has_value());
  EXPECT_EQ(without_ids(folder), nlohmann::json::parse(R"([
      {"noteId":"a","text":"one","field":"body","line":3,"offset":2,"end":0,"eraseBefore":2,"eraseAfter":1},
      {"noteId":"b","text":"two\n","field":"body","line":0,"offset":0,"end":0,"eraseBefore":0,"eraseAfter":0},
      {"noteId":"a","text":"x","field":"title","line":0,"offset":1,"end":4,"eraseBefore":0,"eraseAfter":0}])"));
  clear_typing_journal(folder);
  EXPECT_EQ(read_typing_journal(folder), nlohmann::json::array());
  // Entries with no place (of an earlier form) go at the note's end; broken ones are left out.
  std::ofstream(folder / "unsaved-typing.json") << R"([{"noteId":1,"text":"x"},{"noteId":"c","text":"y"}, 5,
      {"noteId":"d","text":"z","field":"title","offset":-1,"end":"2"}])";
  EXPECT_EQ(read_typing_journal(folder)[0]["id"], "entry-1");
  EXPECT_EQ(without_ids(folder), nlohmann::json::parse(R"([
      {"noteId":"c","text":"y","field":"body","line":0,"offset":0,"end":0,"eraseBefore":0,"eraseAfter":0},
      {"noteId":"d","text":"z","field":"title","line":0,"offset":0,"end":0,"eraseBefore":0,"eraseAfter":0}])"));
  std::ofstream(folder / "unsaved-typing.json") << "{not json";
  EXPECT_EQ(read_typing_journal(folder), nlohmann::json::array());
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace tovrin::shell
