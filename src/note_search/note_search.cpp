/*
 * Matches notes against the folded words of a search, cuts a snippet around a hit and puts the
 * matching notes in order. Title and text are folded once per note and searched as plain
 * substrings; an offset found there belongs to the folded copy, so place_in turns it into one in
 * the note before anything is cut out. Matches are collected with their update time, then counted,
 * then sorted and cut to the limit.
 */
#include "note_search/note_search.h"

#include <algorithm>

#include "note_search/text_fold.h"

namespace tovrin::note_search {

namespace {

constexpr std::size_t kSnippetBefore = 40;
constexpr std::size_t kSnippetAfter = 100;
constexpr char16_t kEllipsis = u'\u2026';

using Words = SearchWords;

bool holds_all(std::u16string_view text, const Words& words) {
  return std::all_of(words.begin(), words.end(),
                     [&](const std::u16string& w) { return text.find(w) != std::u16string_view::npos; });
}

// Where the words are shown: in the text when it holds one (the first of the search it holds),
// else in the title.
void show_place(Found& found, const NoteToSearch& note, std::u16string_view folded_text,
                std::u16string_view folded_title, const Words& words) {
  for (const auto& word : words) {
    const std::size_t at = folded_text.find(word);
    if (at == std::u16string::npos) continue;
    const auto place = place_in(note.text, at, word.size());
    // A hit that maps to no place in the note is passed over, and the next word of the search gets
    // its turn.
    if (!place) continue;
    found.snippet = snippet_at(note.text, place->start, place->end);
    found.matched = note.text.substr(place->start, place->end - place->start);
    return;
  }
  // front() needs at least one word; match_note returns early for an empty list.
  const std::size_t at = folded_title.find(words.front());
  if (at == std::u16string::npos) return;
  if (const auto place = place_in(note.title, at, words.front().size())) {
    found.matched = note.title.substr(place->start, place->end - place->start);
  }
}

}  // namespace

// Needs start <= end <= text.size(). In a text of 500 units with the match at 100 to 104, the
// window is 60 to 204; a first space at 63 then moves its start to 64.
Snippet snippet_at(std::u16string_view text, std::size_t start, std::size_t end) {
  std::size_t from = start > kSnippetBefore ? start - kSnippetBefore : 0;
  std::size_t to = std::min(text.size(), end + kSnippetAfter);
  if (from > 0) {
    const std::size_t space = text.find(u' ', from);
    // With no space between the cut and the match, the cut stays inside a word.
    if (space != std::u16string_view::npos && space < start) from = space + 1;
  }
  if (to < text.size()) {
    const std::size_t space = text.rfind(u' ', to);
    // A space right at `end` is not taken: cutting there would leave nothing after the match.
    if (space != std::u16string_view::npos && space > end) to = space;
  }
  Snippet snippet;
  if (from > 0) snippet.before.push_back(kEllipsis);
  snippet.before.append(text.substr(from, start - from));
  snippet.match = text.substr(start, end - start);
  snippet.after = text.substr(end, to - end);
  if (to < text.size()) snippet.after.push_back(kEllipsis);
  return snippet;
}

// A search word holds no space, so finding it in the folded text is finding it inside one word.
std::optional<Found> match_note(const NoteToSearch& note, const SearchWords& words) {
  if (words.empty()) return std::nullopt;
  const std::u16string title = fold(note.title);
  const std::u16string text = fold(note.text);
  for (const auto& word : words) {
    if (text.find(word) == std::u16string::npos && title.find(word) == std::u16string::npos) return std::nullopt;
  }
  Found found;
  found.in_title = holds_all(title, words);
  show_place(found, note, text, title, words);
  return found;
}

void rank(std::vector<Ranked>& found, std::size_t limit) {
  // Ties keep the order the notes came in.
  std::stable_sort(found.begin(), found.end(), [](const Ranked& a, const Ranked& b) {
    if (a.found.in_title != b.found.in_title) return a.found.in_title;
    return a.updated_at > b.updated_at;
  });
  if (found.size() > limit) found.resize(limit);
}

SearchOutcome search_notes(const std::vector<NoteToSearch>& notes, std::u16string_view query, std::size_t limit) {
  const SearchWords words = search_words(query);
  std::vector<Ranked> found;
  for (std::size_t i = 0; i < notes.size(); ++i) {
    if (auto one = match_note(notes[i], words)) {
      one->note = i;
      found.push_back({std::move(*one), notes[i].updated_at});
    }
  }
  SearchOutcome outcome;
  // Counted before rank drops the rest: 120 matches with a limit of 50 give a total of 120 and 50
  // results.
  outcome.total = found.size();
  rank(found, limit);
  for (auto& one : found) outcome.results.push_back(std::move(one.found));
  return outcome;
}

}  // namespace tovrin::note_search
