#include "shell/typed_keys.h"

#include <gdk/gdk.h>
#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace tovrin::shell {
namespace {

KeyEffect typed(char c) { return {KeyEffect::Kind::text, std::string(1, c)}; }

void type(TypedKeys& keys, const std::string& text) {
  for (char c : text) keys.given(c == '\b' ? KeyEffect{KeyEffect::Kind::erase, {}} : typed(c));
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
      {GDK_KEY_z, GDK_CONTROL_MASK, KeyEffect::Kind::none, ""},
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

// The page's reports (where keys go from which count on, what a save kept) arrive after the keys
// they speak of were given; what is left is the text each note would lose, in typing order.
TEST(TypedKeys, WhatIsLeftIsTheTextNoSaveHoldsPerNoteInOrder) {
  TypedKeys keys;
  keys.typing_into(0, "a");
  type(keys, "hello");     // keys 1-5 into a
  keys.kept(3, "a");       // a save holds "hel"
  keys.given({});          // key 6, a Shift: types nothing
  type(keys, " wor\bld");  // keys 7-13
  EXPECT_EQ(keys.unsaved(), (std::vector<UnsavedTyping>{{"a", "lo wold"}}));

  // A click into a search field after key 13, then into note b after key 16.
  keys.typing_into(13, std::nullopt);
  type(keys, "fox");  // keys 14-16, into the search field
  keys.typing_into(16, "b");
  type(keys, "x\b\bZ");  // keys 17-20 into b; the second erasure reaches saved text
  EXPECT_EQ(keys.unsaved(), (std::vector<UnsavedTyping>{{"a", "lo wold"}, {"b", "Z"}}));

  // A save of b says nothing of a's keys, even of earlier ones.
  keys.kept(20, "b");
  EXPECT_EQ(keys.unsaved(), (std::vector<UnsavedTyping>{{"a", "lo wold"}}));
  keys.kept(13, "a");
  EXPECT_TRUE(keys.unsaved().empty());

  // Keys given before the page's report of where they go wait for it.
  type(keys, "ok");  // keys 21-22
  keys.typing_into(20, "a");
  EXPECT_EQ(keys.unsaved(), (std::vector<UnsavedTyping>{{"a", "ok"}}));
  keys.restart();
  EXPECT_TRUE(keys.unsaved().empty());
}

TEST(TypingJournal, EntriesAddUpAcrossCrashesAndGoOnceClearedAndBrokenFilesReadAsEmpty) {
  const auto folder = std::filesystem::temp_directory_path() / ("typed-keys-" + std::to_string(getpid()));
  std::filesystem::remove_all(folder);
  EXPECT_EQ(read_typing_journal(folder), nlohmann::json::array());
  EXPECT_FALSE(add_to_typing_journal(folder, {{"a", "one"}}).has_value());
  EXPECT_FALSE(add_to_typing_journal(folder, {{"b", "two\n"}, {"a", "three"}}).has_value());
  EXPECT_EQ(read_typing_journal(folder), nlohmann::json::parse(R"([{"noteId":"a","text":"one"},
      {"noteId":"b","text":"two\n"},{"noteId":"a","text":"three"}])"));
  clear_typing_journal(folder);
  EXPECT_EQ(read_typing_journal(folder), nlohmann::json::array());
  std::ofstream(folder / "unsaved-typing.json") << R"([{"noteId":1,"text":"x"},{"noteId":"c","text":"y"}, 5])";
  EXPECT_EQ(read_typing_journal(folder), nlohmann::json::parse(R"([{"noteId":"c","text":"y"}])"));
  std::ofstream(folder / "unsaved-typing.json") << "{not json";
  EXPECT_EQ(read_typing_journal(folder), nlohmann::json::array());
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace tovrin::shell
