#pragma once
// Searching notes by their title and text: a note matches when every word of the search lies in
// its title or its text (inside a word there, in any order), compared folded (text_fold.h). Notes
// whose title holds every word come first, then the newest; the first ones found are listed with
// the words' place in the text.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovrin::note_search {

struct NoteToSearch {
  std::u16string title;
  double updated_at = 0;
  std::u16string text;  // note_text() of the note's HTML
};

struct Snippet {
  std::u16string before;  // "…" first when the text goes on before it
  std::u16string match;
  std::u16string after;  // "…" last when the text goes on after it
};

struct Found {
  std::size_t note = 0;  // its place among the notes searched
  bool in_title = false;
  // Around the first word of the search the text holds; none when only the title holds them.
  std::optional<Snippet> snippet;
  // That word as written in the note (or in the title), for the opened note's find bar.
  std::u16string matched;
};

struct SearchOutcome {
  std::vector<Found> results;  // the first `limit` found, in order
  std::size_t total = 0;       // every note found
};

SearchOutcome search_notes(const std::vector<NoteToSearch>& notes, std::u16string_view query, std::size_t limit);

// The text around a match, cut at spaces where it can be, the match itself kept apart.
Snippet snippet_at(std::u16string_view text, std::size_t start, std::size_t end);

}  // namespace tovrin::note_search
