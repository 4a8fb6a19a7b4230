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

using SearchWords = std::vector<std::u16string>;  // search_words() of the query

// The note when it holds every word (never for no words), with where they are shown; its `note`
// is left 0 for the caller. Each note is searched alone, so a caller keeps only one text at a time.
std::optional<Found> match_note(const NoteToSearch& note, const SearchWords& words);

struct Ranked {
  Found found;
  double updated_at = 0;
};
// Title matches first, then the newest, ties in the order given; the first `limit` kept.
void rank(std::vector<Ranked>& found, std::size_t limit);

SearchOutcome search_notes(const std::vector<NoteToSearch>& notes, std::u16string_view query, std::size_t limit);

// The text around a match, cut at spaces where it can be, the match itself kept apart.
Snippet snippet_at(std::u16string_view text, std::size_t start, std::size_t end);

}  // namespace tovrin::note_search
