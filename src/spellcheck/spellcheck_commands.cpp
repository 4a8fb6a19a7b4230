/*
 * Command handlers that turn JSON arguments into calls on the spell checker and its answers back
 * into JSON. Those with arguments read them first, so a bad one returns its error before the
 * shared SpellcheckState is touched. The quick handlers borrow that state from the registry, while
 * the ones on the worker pool hold a shared reference.
 */
#include "spellcheck/spellcheck_commands.h"

#include "base/error_or.h"
#include "core/app_state.h"
#include "spellcheck/dictionaries_folder.h"
#include "spellcheck/languages.h"
#include "spellcheck/line_check.h"
#include "spellcheck/manifest.h"
#include "spellcheck/spellcheck_state.h"

namespace tovrin::spellcheck {

CommandResult spellcheck_languages(const Args&, CommandContext&) {
  json codes = json::array();
  for (auto& code : available_languages()) codes.push_back(std::move(code));
  return codes;
}

CommandResult spellcheck_state(const Args& args, CommandContext& ctx) {
  auto lang = TOVRIN_TRY(args.string("lang"));
  return json(std::string(to_string(language_state(ctx.state.get<SpellcheckState>(), lang))));
}

CommandResult spellcheck_set_custom_words(const Args& args, CommandContext& ctx) {
  auto words = TOVRIN_TRY(args.strings("words"));
  set_custom_words(ctx.state.get<SpellcheckState>(), std::move(words));
  return json(nullptr);
}

CommandResult spellcheck_ensure(const Args& args, CommandContext& ctx) {
  auto lang = TOVRIN_TRY(args.string("lang"));
  // This task's own reference: the state outlives the call whatever happens to the registry.
  auto state = ctx.state.shared<SpellcheckState>();
  TOVRIN_TRY(ensure_language(*state, dictionaries_dir(ctx.state.get<DictionariesFolder>().get()), lang));
  return json(nullptr);
}

CommandResult spellcheck_check(const Args& args, CommandContext& ctx) {
  auto langs = TOVRIN_TRY(args.strings("langs"));
  auto lines = TOVRIN_TRY(args.strings("lines"));
  // Held by shared reference for the same reason as in spellcheck_ensure: this runs on the worker
  // pool.
  auto state = ctx.state.shared<SpellcheckState>();
  json result = json::array();
  for (const auto& line : check_lines(*state, langs, lines)) {
    // An entry without ranges still adds its empty array, so positions in the answer match those
    // in check_lines' result: marks only in the second of three entries give [[], [{start, end}],
    // []].
    json ranges = json::array();
    for (const auto& m : line) ranges.push_back(json{{"start", m.start}, {"end", m.end}});
    result.push_back(std::move(ranges));
  }
  return result;
}

CommandResult spellcheck_suggest(const Args& args, CommandContext& ctx) {
  auto langs = TOVRIN_TRY(args.strings("langs"));
  auto word = TOVRIN_TRY(args.string("word"));
  auto state = ctx.state.shared<SpellcheckState>();
  json result = json::array();
  for (auto& suggestion : suggest_word(*state, langs, word)) result.push_back(std::move(suggestion));
  return result;
}

}  // namespace tovrin::spellcheck
