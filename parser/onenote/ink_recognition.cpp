// Recognised handwriting of a page: the words under its recognition root, each remembered for the
// strokes it was recognised from so the ink builder can attach it.
#include <fmt/format.h>

#include "parser/one/property/known_ids.h"
#include "parser/one/property_set/recognized_text_node.h"
#include "parser/onenote/builders.h"

namespace tovrin::onenote {
namespace {

using parser::KnownJcId;

// Reads a page's recognition tree into blocks of words and notes in context.stroke_words which
// word each stroke belongs to. read_page_recognized_text checks the root and gives each of its
// children a word list, which read_recognized_text_node fills depth first. Damaged references are
// warned about and skipped, while parse failures and a failed item count end the read with an
// error.
bool is_kind(const parser::Object& object, KnownJcId kind) {
  return object.jc_id.value == static_cast<std::uint32_t>(kind);
}

// Any node that is not a word is treated as a container and its children are read one level
// deeper. Root children start at depth 0, so a node at kMaxRecognizedTextDepth is dropped with its
// subtree, and its siblings are still read.
ErrorOr<void> read_recognized_text_node(const ExGuid& id, const ObjectSpaceAccess& space, ParseContext& context,
                                        std::vector<RecognizedWord>& words, int depth) {
  TOVRIN_TRY(count_item(context));
  if (depth >= kMaxRecognizedTextDepth) {
    warn(context, "maximum recognized-text nesting depth exceeded");
    return {};
  }
  const parser::Object* object = space.get_object(id);
  if (object == nullptr) {
    warn(context, fmt::format("recognized text node {} is missing", id.text()));
    return {};
  }
  if (!is_kind(*object, KnownJcId::RecognizedTextWord)) {
    for (const ExGuid& child : TOVRIN_TRY(parser::read_recognized_text_children(*object)))
      TOVRIN_TRY(read_recognized_text_node(child, space, context, words, depth + 1));
    return {};
  }
  auto node = TOVRIN_TRY(parser::parse_recognized_text_node(*object));
  // A word without texts leaves no trace, not even on its strokes.
  if (node.texts.empty()) return {};
  auto strokes = TOVRIN_TRY(parser::read_recognized_text_strokes(*object));
  RecognizedWord word{std::move(node.texts), node.language_id, id.value};
  // Strokes are stored as bare numbers that share the word's GUID: word {G, 12} with strokes 5 and
  // 6 marks {G, 5} and {G, 6}. Numbers that do not lead to a stroke node are passed over, and a
  // later word replaces an earlier one on the same stroke.
  for (std::uint32_t n : strokes) {
    ExGuid stroke_id{id.guid, n};
    const parser::Object* stroke = space.get_object(stroke_id);
    if (stroke != nullptr && is_kind(*stroke, KnownJcId::InkStrokeNode)) context.stroke_words[stroke_id] = word;
  }
  // Moved only after the loop, which copies the word for each stroke.
  words.push_back(std::move(word));
  return {};
}

}  // namespace

ErrorOr<std::optional<std::vector<std::vector<RecognizedWord>>>> read_page_recognized_text(
    const ExGuid& root, const ObjectSpaceAccess& space, ParseContext& context) {
  using Result = std::optional<std::vector<std::vector<RecognizedWord>>>;
  const parser::Object* object = space.get_object(root);
  if (object == nullptr) {
    warn(context, fmt::format("recognized text root {} is missing", root.text()));
    return Result{};
  }
  if (!is_kind(*object, KnownJcId::RecognizedTextRoot)) {
    warn(context, fmt::format("page recognized-text reference {} is not a recognition root (got {})", root.text(),
                              object->jc_id.text()));
    return Result{};
  }
  std::vector<std::vector<RecognizedWord>> blocks;
  for (const ExGuid& child : TOVRIN_TRY(parser::read_recognized_text_children(*object))) {
    std::vector<RecognizedWord> words;
    TOVRIN_TRY(read_recognized_text_node(child, space, context, words, 0));
    // Children without words leave no empty block, so block positions may differ from child
    // positions.
    if (!words.empty()) blocks.push_back(std::move(words));
  }
  if (blocks.empty()) return Result{};
  return Result{std::move(blocks)};
}

}  // namespace tovrin::onenote
