#include "note_search/note_search.h"

#include <algorithm>

#include "note_search/text_fold.h"

namespace tovrin::note_search {

namespace {

constexpr std::size_t kSnippetBefore = 40;
constexpr std::size_t kSnippetAfter = 100;
constexpr char16_t kEllipsis = u'\u2026';

using Words = std::vector<std::u16string>;

bool holds_all(std::u16string_view text, const Words& words) {
  return std::all_of(words.begin(), words.end(),
                     [&](const std::u16string& w) { return text.find(w) != std::u16string_view::npos; });
}

// A search word holds no space, so finding it in the folded text is finding it inside one word.
std::optional<bool> matches(const NoteToSearch& note, const Words& words) {
  const std::u16string title = fold(note.title);
  const std::u16string text = fold(note.text);
  for (const auto& word : words) {
    if (text.find(word) == std::u16string::npos && title.find(word) == std::u16string::npos) return std::nullopt;
  }
  return holds_all(title, words);
}

// Where the words are shown: in the text when it holds one (the first of the search it holds),
// else in the title.
void show_place(Found& found, const NoteToSearch& note, const Words& words) {
  const std::u16string text = fold(note.text);
  for (const auto& word : words) {
    const std::size_t at = text.find(word);
    if (at == std::u16string::npos) continue;
    const auto place = place_in(note.text, at, word.size());
    if (!place) continue;
    found.snippet = snippet_at(note.text, place->start, place->end);
    found.matched = note.text.substr(place->start, place->end - place->start);
    return;
  }
  const std::size_t at = fold(note.title).find(words.front());
  if (at == std::u16string::npos) return;
  if (const auto place = place_in(note.title, at, words.front().size())) {
    found.matched = note.title.substr(place->start, place->end - place->start);
  }
}

}  // namespace

Snippet snippet_at(std::u16string_view text, std::size_t start, std::size_t end) {
  std::size_t from = start > kSnippetBefore ? start - kSnippetBefore : 0;
  std::size_t to = std::min(text.size(), end + kSnippetAfter);
  if (from > 0) {
    const std::size_t space = text.find(u' ', from);
    if (space != std::u16string_view::npos && space < start) from = space + 1;
  }
  if (to < text.size()) {
    const std::size_t space = text.rfind(u' ', to);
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

SearchOutcome search_notes(const std::vector<NoteToSearch>& notes, std::u16string_view query, std::size_t limit) {
  const Words words = search_words(query);
  SearchOutcome outcome;
  if (words.empty()) return outcome;
  std::vector<Found> found;
  for (std::size_t i = 0; i < notes.size(); ++i) {
    if (const auto in_title = matches(notes[i], words)) found.push_back({i, *in_title, std::nullopt, {}});
  }
  outcome.total = found.size();
  // Ties keep the order the notes came in.
  const auto before = [&](const Found& a, const Found& b) {
    if (a.in_title != b.in_title) return a.in_title;
    return notes[a.note].updated_at > notes[b.note].updated_at;
  };
  const std::size_t shown = std::min(limit, found.size());
  std::stable_sort(found.begin(), found.end(), before);
  found.resize(shown);
  for (auto& one : found) show_place(one, notes[one.note], words);
  outcome.results = std::move(found);
  return outcome;
}

}  // namespace tovrin::note_search
