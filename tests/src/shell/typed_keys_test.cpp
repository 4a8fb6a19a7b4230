#include "shell/typed_keys.h"

#include <gdk/gdk.h>
#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

namespace tovrin::shell {
namespace {

KeyEffect typed(char c) { return {KeyEffect::Kind::text, std::string(1, c)}; }

// In the typed strings: Shift+Enter, Backspace, Delete, Ctrl+Backspace, Ctrl+Delete,
// Ctrl+Shift+Backspace, Ctrl+Shift+Delete and a cut.
constexpr char kSoftBreak = '\v', kBack = '\b', kDelete = '\177', kWordBack = '\2', kWordDelete = '\6',
               kLineBack = '\1', kLineDelete = '\5', kCut = '\30';

void type(TypedKeys& keys, const std::string& text) {
  for (char c : text) {
    switch (c) {
      case kSoftBreak: keys.given({KeyEffect::Kind::soft_break, {}}); break;
      case kBack: keys.given({KeyEffect::Kind::erase, {}}); break;
      case kDelete: keys.given({KeyEffect::Kind::erase_after, {}}); break;
      case kWordBack: keys.given({KeyEffect::Kind::erase_word, {}}); break;
      case kWordDelete: keys.given({KeyEffect::Kind::erase_word_after, {}}); break;
      case kLineBack: keys.given({KeyEffect::Kind::erase_line, {}}); break;
      case kLineDelete: keys.given({KeyEffect::Kind::erase_line_after, {}}); break;
      case kCut: keys.given({KeyEffect::Kind::cut, {}}); break;
      default: keys.given(typed(c));
    }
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
      {GDK_KEY_Return, GDK_SHIFT_MASK, KeyEffect::Kind::soft_break, ""},
      {GDK_KEY_KP_Enter, GDK_SHIFT_MASK, KeyEffect::Kind::soft_break, ""},
      {GDK_KEY_Return, GDK_CONTROL_MASK | GDK_SHIFT_MASK, KeyEffect::Kind::none, ""},
      {GDK_KEY_BackSpace, 0, KeyEffect::Kind::erase, ""},
      {GDK_KEY_Delete, 0, KeyEffect::Kind::erase_after, ""},
      {GDK_KEY_KP_Delete, 0, KeyEffect::Kind::erase_after, ""},
      {GDK_KEY_BackSpace, GDK_CONTROL_MASK, KeyEffect::Kind::erase_word, ""},
      {GDK_KEY_Delete, GDK_CONTROL_MASK, KeyEffect::Kind::erase_word_after, ""},
      {GDK_KEY_BackSpace, GDK_SHIFT_MASK, KeyEffect::Kind::erase, ""},
      {GDK_KEY_BackSpace, GDK_CONTROL_MASK | GDK_SHIFT_MASK, KeyEffect::Kind::erase_line, ""},
      {GDK_KEY_Delete, GDK_CONTROL_MASK | GDK_SHIFT_MASK, KeyEffect::Kind::erase_line_after, ""},
      {GDK_KEY_KP_Delete, GDK_CONTROL_MASK | GDK_SHIFT_MASK, KeyEffect::Kind::erase_line_after, ""},
      {GDK_KEY_Delete, GDK_CONTROL_MASK | GDK_MOD1_MASK, KeyEffect::Kind::none, ""},
      {GDK_KEY_BackSpace, GDK_MOD1_MASK, KeyEffect::Kind::none, ""},
      {GDK_KEY_x, GDK_CONTROL_MASK, KeyEffect::Kind::cut, ""},
      {GDK_KEY_Delete, GDK_SHIFT_MASK, KeyEffect::Kind::cut, ""},
      {GDK_KEY_x, GDK_MOD1_MASK, KeyEffect::Kind::none, ""},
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
TypingStep text(const std::string& typed) { return {TypingStep::Kind::text, typed}; }
TypingStep soft(std::uint64_t count) { return {TypingStep::Kind::soft_break, {}, count}; }
TypingStep back(std::uint64_t count) { return {TypingStep::Kind::erase, {}, count}; }
TypingStep del(std::uint64_t count) { return {TypingStep::Kind::erase_after, {}, count}; }
TypingStep word_back(std::uint64_t count) { return {TypingStep::Kind::erase_word, {}, count}; }
TypingStep word_del(std::uint64_t count) { return {TypingStep::Kind::erase_word_after, {}, count}; }
TypingStep line_back(std::uint64_t count) { return {TypingStep::Kind::erase_line, {}, count}; }
TypingStep line_del(std::uint64_t count) { return {TypingStep::Kind::erase_line_after, {}, count}; }
TypingStep pasted(const std::string& text) { return {TypingStep::Kind::paste, text}; }
UnsavedTyping lost(const std::string& note, std::vector<TypingStep> steps, TypingPlace place = {}) {
  return {note, place, std::move(steps)};
}
UnsavedTyping lost(const std::string& note, const std::string& typed, TypingPlace place = {}) {
  return lost(note, {text(typed)}, place);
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
  EXPECT_EQ(keys.unsaved(), (std::vector<UnsavedTyping>{lost("a", "lo wold"), lost("b", {back(1), text("Z")})}));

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

// Erasures past the typing reach the saved text on either side of the place, by characters or
// words and across lines, in the order they mix with the typing; the first key over a selection
// (in the title or the text) takes it away, and a cut takes nothing else.
TEST(TypedKeys, ErasuresOfSavedTextAreKeptInOrderWithTheirRun) {
  const TypingPlace line3{.line = 3, .offset = 4}, title{.title = true, .offset = 6, .end = 10};
  const TypingPlace caret_in_title{.title = true, .offset = 6, .end = 6};
  const TypingPlace lines3to5{.line = 3, .offset = 4, .end_line = 5, .end = 2};
  const TypingPlace in_line3{.line = 3, .offset = 4, .end_line = 3, .end = 9};
  const TypingPlace collapsed{.line = 3, .offset = 4, .end_line = 3, .end = 4};
  struct Case {
    const char* what;
    TypingPlace place;
    std::string keys;
    std::vector<UnsavedTyping> left;
  };
  const Case cases[] = {
      {"backspaces into the text before", line3, "\b\bxy", {lost("a", {back(2), text("xy")}, line3)}},
      {"typing erased, then one more", line3, "ab\b\b\b", {lost("a", {back(1)}, line3)}},
      {"deletes after the caret", line3, "a\177\177b", {lost("a", {text("a"), del(2), text("b")}, line3)}},
      {"typed then erased: nothing", line3, "ab\b\b", {}},
      {"words erased after typing, by the page's own rule",
       line3,
       std::string("ab ") + kWordBack + kWordBack + "c" + kWordDelete,
       {lost("a", {text("ab "), word_back(2), text("c"), word_del(1)}, line3)}},
      {"a backspace after a word erased",
       line3,
       std::string(1, kWordBack) + "\b",
       {lost("a", {word_back(1), back(1)}, line3)}},
      {"a cut with nothing selected", line3, std::string("x") + kCut, {lost("a", "x", line3)}},
      {"lines erased up to the caret and from it",
       line3,
       std::string("ab") + kLineBack + kLineBack + "c" + kLineDelete,
       {lost("a", {text("ab"), line_back(2), text("c"), line_del(1)}, line3)}},
      // In a list, Enter then Backspace makes the new item a line of text: the break stays a key.
      {"a line break then a backspace", line3, "a\n\bb", {lost("a", {text("a\n"), back(1), text("b")}, line3)}},
      // Shift+Enter breaks the line, and a Backspace after it takes the break as keys do again.
      {"breaks within the line", line3, "a\v\vb\v", {lost("a", {text("a"), soft(2), text("b"), soft(1)}, line3)}},
      {"a break within the line then a backspace",
       line3,
       "a\v\bb",
       {lost("a", {text("a"), soft(1), back(1), text("b")}, line3)}},
      {"a selection broken within the line", in_line3, "\vx", {lost("a", {soft(1), text("x")}, in_line3)}},
      {"a selection erased by a line key", in_line3, std::string(1, kLineDelete) + "x", {lost("a", "x", in_line3)}},
      {"a selection over lines typed over", lines3to5, "new", {lost("a", "new", lines3to5)}},
      {"a selection erased, then one more", in_line3, "\b\b", {lost("a", {back(1)}, in_line3)}},
      {"a selection erased by a word key",
       in_line3,
       std::string(1, kWordBack),
       {lost("a", std::vector<TypingStep>{}, in_line3)}},
      {"a selection cut, then typing", lines3to5, std::string(1, kCut) + "z", {lost("a", "z", lines3to5)}},
      {"an empty selection is a caret", collapsed, std::string(1, kCut), {}},
      {"a title's selection taken by a backspace", title, "\b", {lost("a", std::vector<TypingStep>{}, title)}},
      {"then one more", title, "\b\b", {lost("a", {back(1)}, title)}},
      {"a title's selection typed over", title, "x\b\b", {lost("a", {back(1)}, title)}},
      {"a title's caret", caret_in_title, "\177", {lost("a", {del(1)}, caret_in_title)}},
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
  // Kept apart from the typing: a line break typed is Enter, one pasted is not.
  EXPECT_EQ(keys.unsaved(), (std::vector<UnsavedTyping>{lost("a", {text("ab"), pasted(" pasted "), text("c")})}));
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

// The shell counts a key press as the page does: a modifier key on its own is no key of either, so
// a save the page says holds its keys up to n holds the shell's n, however the capitals were made.
TEST(TypedKeys, ModifierKeysOnTheirOwnAreNoKeysOfTheCount) {
  for (unsigned keyval : {GDK_KEY_Shift_L, GDK_KEY_Shift_R, GDK_KEY_Control_L, GDK_KEY_Control_R, GDK_KEY_Alt_L,
                          GDK_KEY_ISO_Level3_Shift, GDK_KEY_Super_L, GDK_KEY_Caps_Lock}) {
    EXPECT_TRUE(is_modifier_key(keyval)) << gdk_keyval_name(keyval);
  }
  for (unsigned keyval : {GDK_KEY_a, GDK_KEY_A, GDK_KEY_Return, GDK_KEY_BackSpace, GDK_KEY_F4, GDK_KEY_Left,
                          GDK_KEY_Escape, GDK_KEY_dead_acute, GDK_KEY_Multi_key, GDK_KEY_space}) {
    EXPECT_FALSE(is_modifier_key(keyval)) << gdk_keyval_name(keyval);
  }

  struct Press {
    unsigned keyval;
    unsigned state;
  };
  // The presses as an X keyboard makes them: Shift down before a capital; a chord's modifier first.
  auto presses_of = [](const std::string& typed) {
    std::vector<Press> presses;
    for (char c : typed) {
      if (c == '\b') presses.push_back({GDK_KEY_BackSpace, 0});
      else if (c == '^') presses.push_back({GDK_KEY_Shift_L, 0});
      else if (c == '~') presses.insert(presses.end(), {{GDK_KEY_Control_L, 0}, {GDK_KEY_c, GDK_CONTROL_MASK}});
      else if (std::isupper(static_cast<unsigned char>(c))) {
        presses.insert(presses.end(), {{GDK_KEY_Shift_L, 0}, {gdk_unicode_to_keyval(c), GDK_SHIFT_MASK}});
      } else {
        presses.push_back({gdk_unicode_to_keyval(c), 0});
      }
    }
    return presses;
  };
  struct Case {
    const char* name;
    std::string typed;
    // The page's count of the keys the last save holds, and what is left after it.
    std::uint64_t kept;
    std::vector<TypingStep> left;
  };
  const Case cases[] = {
      {"capitals made with Shift", "Hello World Again", 14, {text("ain")}},
      {"lone Shift presses, then text", "^^^^abcdefgh", 4, {text("efgh")}},
      {"Backspaces after a saved capital", "Abcdef\b\b\b", 6, {back(3)}},
      {"a chord between the keys", "ab~cd", 3, {text("cd")}},
      {"all kept", "Hello World Again", 17, {}},
  };
  for (const auto& c : cases) {
    TypedKeys keys;
    keys.typing_into(0, into("a"));
    for (const Press& press : presses_of(c.typed)) {
      if (!is_modifier_key(press.keyval)) keys.given(key_effect(press.keyval, press.state));
    }
    keys.kept(c.kept, into("a"));
    const auto left = keys.unsaved();
    if (c.left.empty()) EXPECT_TRUE(left.empty()) << c.name;
    else EXPECT_EQ(left, (std::vector<UnsavedTyping>{lost("a", c.left)})) << c.name;
  }
}

// Keys the page had not taken when it went, after it said they went into no note (it was busy
// opening a note, say) or before it said anything, are kept in a run of no note; once the page
// says it took them, they went where it said.
TEST(TypedKeys, KeysThePageHadNotTakenIntoNoNoteKnownAreKept) {
  TypedKeys keys;
  type(keys, "x");  // key 1, before the page said anything
  EXPECT_EQ(keys.unsaved(), (std::vector<UnsavedTyping>{lost("", "x")}));
  keys.typing_into(1, into("a"));
  type(keys, "ab");  // keys 2-3 into a
  keys.kept(3, into("a"));
  keys.typing_into(3, std::nullopt);  // a click on another note in the list
  type(keys, "hello");                // keys 4-8, the page busy opening that note
  EXPECT_EQ(keys.unsaved(), (std::vector<UnsavedTyping>{lost("", "hello")}));
  keys.seen(5);
  EXPECT_EQ(keys.unsaved(), (std::vector<UnsavedTyping>{lost("", "llo")}));
  keys.typing_into(8, into("b"));
  type(keys, "!");  // key 9 into b
  EXPECT_EQ(keys.unsaved(), (std::vector<UnsavedTyping>{lost("b", "!")}));
}

// The journal's entries without their ids, which must be there, one for each, and stay as they
// are read again.
nlohmann::json without_ids(const std::filesystem::path& folder) {
  nlohmann::json entries = read_typing_journal(folder).entries;
  std::set<std::string> ids;
  for (auto& entry : entries) {
    const auto id = entry.value("id", std::string());
    EXPECT_FALSE(id.empty()) << entry;
    ids.insert(id);
    entry.erase("id");
  }
  EXPECT_EQ(ids.size(), entries.size()) << "two entries with one id";
  const nlohmann::json again = read_typing_journal(folder).entries;
  EXPECT_EQ(again.size(), entries.size()) << "read again, the journal has other entries";
  for (std::size_t i = 0; i < again.size() && i < entries.size(); ++i) {
    EXPECT_TRUE(ids.contains(again[i].value("id", std::string()))) << "an id changed on reading";
  }
  return entries;
}

TEST(TypingJournal, EntriesAddUpAcrossCrashesAndGoOnceClearedAndBrokenFilesReadAsEmpty) {
  const auto folder = std::filesystem::temp_directory_path() / ("typed-keys-" + std::to_string(getpid()));
  std::filesystem::remove_all(folder);
  EXPECT_EQ(read_typing_journal(folder), TypingJournalRead{});
  EXPECT_FALSE(add_to_typing_journal(folder, {lost("a",
                                                   {back(2), text("one"), word_del(1), word_back(3), del(1),
                                                    pasted("two\n"), line_back(1), line_del(2), soft(2)},
                                                   {.line = 3, .offset = 2, .end_line = 4, .end = 1})})
                   .has_value());
  EXPECT_FALSE(
      add_to_typing_journal(folder, {lost("b", "two\n"), lost("a", "x", {.title = true, .offset = 1, .end = 4}),
                                     lost("c", "in a cell", {.line = 2, .offset = 5, .cell = 4, .cell_line = 1})})
          .has_value());
  EXPECT_EQ(without_ids(folder), nlohmann::json::parse(R"([
      {"noteId":"a","field":"body","line":3,"offset":2,"endLine":4,"end":1,"cell":0,"cellLine":0,"steps":[{"erase":"before","count":2},
        {"text":"one"},{"erase":"word-after","count":1},{"erase":"word-before","count":3},{"erase":"after","count":1},
        {"paste":"two\n"},{"erase":"line-before","count":1},{"erase":"line-after","count":2},
        {"softBreak":2}]},
      {"noteId":"b","field":"body","line":0,"offset":0,"endLine":0,"end":0,"cell":0,"cellLine":0,"steps":[{"text":"two\n"}]},
      {"noteId":"a","field":"title","line":0,"offset":1,"endLine":0,"end":4,"cell":0,"cellLine":0,"steps":[{"text":"x"}]},
      {"noteId":"c","field":"body","line":2,"offset":5,"endLine":0,"end":0,"cell":4,"cellLine":1,
        "steps":[{"text":"in a cell"}]}])"));
  clear_typing_journal(folder);
  EXPECT_EQ(read_typing_journal(folder), TypingJournalRead{});
  // Entries of earlier forms (no place; erasures counted beside the text) read as steps; broken
  // ones (a step that is none) are left out whole.
  std::ofstream(folder / "unsaved-typing.json") << R"([{"noteId":1,"text":"x"},{"noteId":"c","text":"y"}, 5,
      {"noteId":"d","text":"z","field":"title","offset":-1,"end":"2"},
      {"noteId":"e","text":"w","line":2,"offset":1,"eraseBefore":3,"eraseAfter":1},
      {"noteId":"f","steps":[{"text":"ok"},{"erase":"sideways","count":1}]},
      {"noteId":"g","steps":[{"erase":"after","count":0}]},
      {"noteId":"h","steps":"text"},
      {"noteId":"i","steps":[{"paste":3}]},
      {"noteId":"j","steps":[{"text":"a"},{"softBreak":1}]},
      {"noteId":"k","steps":[{"softBreak":0}]}])";
  EXPECT_EQ(read_typing_journal(folder).entries[0]["id"], "entry-1");
  EXPECT_EQ(without_ids(folder), nlohmann::json::parse(R"([
      {"noteId":"c","field":"body","line":0,"offset":0,"endLine":0,"end":0,"cell":0,"cellLine":0,"steps":[{"text":"y"}]},
      {"noteId":"d","field":"title","line":0,"offset":0,"endLine":0,"end":0,"cell":0,"cellLine":0,"steps":[{"text":"z"}]},
      {"noteId":"e","field":"body","line":2,"offset":1,"endLine":0,"end":0,"cell":0,"cellLine":0,"steps":[{"erase":"before","count":3},
        {"erase":"after","count":1},{"text":"w"}]},
      {"noteId":"j","field":"body","line":0,"offset":0,"endLine":0,"end":0,"cell":0,"cellLine":0,
        "steps":[{"text":"a"},{"softBreak":1}]}])"));
  std::ofstream(folder / "unsaved-typing.json") << "{not json";
  EXPECT_EQ(read_typing_journal(folder).entries, nlohmann::json::array());
  std::filesystem::remove_all(folder);
}

std::string file_text(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), {}};
}

// A damaged journal is read entry by entry: an entry that cannot be used, or holds a count of keys
// past what the writer puts in a step, is left out whole (none of its keys reach saved text), and
// the journal as found is kept beside it under a name of its own (or whole, when nothing of it can
// be read), so that the next start reads it as it is put back now and still says where the copy is.
TEST(TypingJournal, DamagedEntriesAreLeftOutWholeAndTheJournalKeptAsFound) {
  const auto folder = std::filesystem::temp_directory_path() / ("typed-keys-damaged-" + std::to_string(getpid()));
  const auto journal = folder / "unsaved-typing.json";
  const std::string good = R"({"id":"g","noteId":"a","steps":[{"text":"kept"}]})";
  const nlohmann::json good_read = nlohmann::json::parse(R"({"id":"g","noteId":"a","field":"body","line":0,"offset":0,
      "endLine":0,"end":0,"cell":0,"cellLine":0,"steps":[{"text":"kept"}]})");
  auto read = [&](const char* steps, const char* place = "{}") {
    nlohmann::json entry = good_read;
    entry["id"] = "d";
    entry["steps"] = nlohmann::json::parse(steps);
    entry.update(nlohmann::json::parse(place));
    return entry;
  };
  const std::string big((std::size_t{16} << 20) + 1, 'x');
  struct Case {
    const char* name;
    std::string file;
    nlohmann::json entries;
    // How many entries were left out, and whether the journal was set aside.
    std::uint64_t left_out;
    bool aside;
  };
  const Case cases[] = {
      {"a count of a million million Backspaces",
       "[" + good + R"(,{"id":"d","noteId":"a","steps":[{"text":"x"},{"erase":"before","count":1000000000000}]}])",
       nlohmann::json::array({good_read}), 1, true},
      {"a billion breaks within the line",
       "[" + good + R"(,{"id":"d","noteId":"a","steps":[{"softBreak":1000000000},{"text":"x"}]}])",
       nlohmann::json::array({good_read}), 1, true},
      {"one Delete past what a step holds",
       "[" + good + R"(,{"id":"d","noteId":"a","steps":[{"erase":"after","count":5001}]}])",
       nlohmann::json::array({good_read}), 1, true},
      {"an earlier form erasing past what a step holds",
       "[" + good + R"(,{"id":"d","noteId":"a","text":"x","eraseBefore":99999}])", nlohmann::json::array({good_read}),
       1, true},
      {"a byte that is not UTF-8",
       R"([{"id":"d","noteId":"a","steps":[{"text":"caf)" + std::string("\xE9") + R"("}]},)" + good + "]",
       nlohmann::json::array({good_read}), 1, true},
      {"a step that is none", "[" + good + R"(,{"id":"d","noteId":"a","steps":[{"erase":"sideways","count":1}]}])",
       nlohmann::json::array({good_read}), 1, true},
      {"a word of a copy that is not the journal's", "[" + good + R"(,{"setAside":"../library.json","leftOut":3}])",
       nlohmann::json::array({good_read}), 1, true},
      {"no JSON", "[" + good + ",{not json", nlohmann::json::array(), 0, true},
      {"past the cap", "[" + good + ",{\"id\":\"big\",\"noteId\":\"a\",\"steps\":[{\"text\":\"" + big + "\"}]}]",
       nlohmann::json::array(), 0, true},
      // As many keys as a step holds are typing, put back as they are.
      {"5,000 breaks within the line and Backspaces",
       "[" + good + R"(,{"id":"d","noteId":"a","steps":[{"softBreak":5000},{"erase":"before","count":5000}]}])",
       nlohmann::json::array({good_read, read(R"([{"softBreak":5000},{"erase":"before","count":5000}])")}), 0, false},
      // A selection that ends where it starts is a caret: nothing is taken away before the typing.
      {"an empty selection",
       R"([{"id":"d","noteId":"a","line":6,"offset":17,"endLine":6,"end":17,"steps":[{"text":" J1ok"}]}])",
       nlohmann::json::array({read(R"([{"text":" J1ok"}])", R"({"line":6,"offset":17})")}), 0, false},
      {"a selection that ends before it starts",
       R"([{"id":"d","noteId":"a","line":6,"offset":17,"endLine":5,"end":30,"steps":[{"text":"x"}]}])",
       nlohmann::json::array({read(R"([{"text":"x"}])", R"({"line":6,"offset":17})")}), 0, false},
  };
  for (const auto& c : cases) {
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::ofstream(journal, std::ios::binary) << c.file;
    std::vector<std::string> said;
    const auto first = read_typing_journal(folder, [&](const std::string& line) { said.push_back(line); });
    EXPECT_EQ(first.entries, c.entries) << c.name;
    EXPECT_EQ(first.left_out, c.left_out) << c.name;
    EXPECT_EQ(said.empty(), !c.aside) << c.name << ": the damage went unsaid, or damage was said of none";
    ASSERT_EQ(first.set_aside.size(), c.aside ? 1u : 0u) << c.name;
    if (c.aside) {
      EXPECT_EQ(first.set_aside[0].parent_path(), folder) << c.name;
      EXPECT_TRUE(first.set_aside[0].filename().string().starts_with("unsaved-typing.json.damaged-")) << c.name;
      EXPECT_EQ(file_text(first.set_aside[0]), c.file) << c.name << ": the copy is not the journal as found";
    }
    said.clear();
    EXPECT_EQ(read_typing_journal(folder, [&](const std::string& line) { said.push_back(line); }), first)
        << c.name << ": read again";
    EXPECT_TRUE(said.empty()) << c.name << ": the journal was not mended";
    const auto answer = typing_journal_answer(first);
    EXPECT_EQ(answer["entries"], c.entries) << c.name;
    EXPECT_EQ(answer["leftOut"], c.left_out) << c.name;
    EXPECT_EQ(answer["setAside"].size(), first.set_aside.size()) << c.name;
    clear_typing_journal(folder);
    EXPECT_EQ(read_typing_journal(folder), TypingJournalRead{}) << c.name << ": cleared";
  }
  std::filesystem::remove_all(folder);
}

// The writer keeps what it finds in the journal as it is, so that the start that reads it says
// what it left out; one it cannot read it sets aside first, and the start says where.
TEST(TypingJournal, TheWriterKeepsDamageForTheStartToSay) {
  const auto folder = std::filesystem::temp_directory_path() / ("typed-keys-writer-" + std::to_string(getpid()));
  const auto journal = folder / "unsaved-typing.json";
  for (const bool readable : {true, false}) {
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::string damaged = readable ? R"([{"id":"d","noteId":"a","steps":[{"softBreak":1000000000}]}])" : "[{";
    std::ofstream(journal, std::ios::binary) << damaged;
    EXPECT_FALSE(add_to_typing_journal(folder, {lost("b", "typed")}).has_value());
    const auto read = read_typing_journal(folder);
    ASSERT_EQ(read.entries.size(), 1u) << readable;
    EXPECT_EQ(read.entries[0]["noteId"], "b") << readable;
    EXPECT_EQ(read.left_out, readable ? 1u : 0u);
    ASSERT_EQ(read.set_aside.size(), 1u) << readable;
    // The copy is the journal as the start found it: the damaged entry with the writer's after it.
    const auto copy = file_text(read.set_aside[0]);
    if (readable) EXPECT_TRUE(copy.starts_with(damaged.substr(0, damaged.size() - 1))) << copy;
    else EXPECT_EQ(copy, damaged);
  }
  std::filesystem::remove_all(folder);
}

// More of one key in a row than a step holds go on in a step of their own: the journal never holds
// a count its reader takes for damage.
TEST(TypingJournal, KeysPastWhatAStepHoldsGoOnInTheNextStep) {
  TypedKeys keys;
  keys.typing_into(0, into("a", {.line = 2, .offset = 3}));
  type(keys, "x" + std::string(10'001, kBack) + std::string(5'000, kSoftBreak));
  const auto left = keys.unsaved();
  EXPECT_EQ(left,
            (std::vector<UnsavedTyping>{lost("a", {back(5'000), back(5'000), soft(5'000)}, {.line = 2, .offset = 3})}));
  const auto folder = std::filesystem::temp_directory_path() / ("typed-keys-steps-" + std::to_string(getpid()));
  std::filesystem::remove_all(folder);
  EXPECT_FALSE(add_to_typing_journal(folder, left).has_value());
  const auto read = read_typing_journal(folder);
  EXPECT_EQ(read.left_out, 0u);
  ASSERT_EQ(read.entries.size(), 1u);
  EXPECT_EQ(read.entries[0]["steps"], nlohmann::json::parse(R"([{"erase":"before","count":5000},
      {"erase":"before","count":5000},{"softBreak":5000}])"));
  std::filesystem::remove_all(folder);
}

// The writer keeps the journal within what the reader takes, and says what it left out.
TEST(TypingJournal, TheWriterKeepsWithinTheReadersCap) {
  const auto folder = std::filesystem::temp_directory_path() / ("typed-keys-cap-" + std::to_string(getpid()));
  std::filesystem::remove_all(folder);
  const std::string paste((std::size_t{10} << 20), 'p');
  EXPECT_FALSE(add_to_typing_journal(folder, {lost("a", {pasted(paste)})}).has_value());
  const auto full = add_to_typing_journal(folder, {lost("b", {pasted(paste)}), lost("c", "typed")});
  ASSERT_TRUE(full.has_value());
  EXPECT_NE(full->find("2 of 2"), std::string::npos) << *full;
  EXPECT_LE(std::filesystem::file_size(folder / "unsaved-typing.json"), std::size_t{16} << 20);
  const auto entries = read_typing_journal(folder).entries;
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0]["steps"][0]["paste"].get<std::string>().size(), paste.size());
  EXPECT_FALSE(add_to_typing_journal(folder, {lost("d", "small")}).has_value());
  EXPECT_EQ(read_typing_journal(folder).entries.size(), 2u);
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace tovrin::shell
