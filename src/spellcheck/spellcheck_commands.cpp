#include "spellcheck/spellcheck_commands.h"

#include "core/app_state.h"
#include "spellcheck/spellcheck_state.h"
#include "spellcheck/dictionaries_folder.h"
#include "spellcheck/languages.h"
#include "spellcheck/line_check.h"
#include "spellcheck/manifest.h"

namespace tovrin::spellcheck {

CommandResult spellcheck_languages(const Args&, CommandContext&) {
  json codes = json::array();
  for (auto& code : available_languages()) codes.push_back(std::move(code));
  return codes;
}

CommandResult spellcheck_state(const Args& args, CommandContext& ctx) {
  auto lang = args.string("lang");
  if (!lang) return std::unexpected(lang.error());
  return json(std::string(to_string(language_state(ctx.state.get<SpellcheckState>(), *lang))));
}

CommandResult spellcheck_set_custom_words(const Args& args, CommandContext& ctx) {
  auto words = args.strings("words");
  if (!words) return std::unexpected(words.error());
  set_custom_words(ctx.state.get<SpellcheckState>(), std::move(*words));
  return json(nullptr);
}

CommandResult spellcheck_ensure(const Args& args, CommandContext& ctx) {
  auto lang = args.string("lang");
  if (!lang) return std::unexpected(lang.error());
  // This task's own reference: the state outlives the call whatever happens to the registry.
  auto state = ctx.state.shared<SpellcheckState>();
  auto loaded = ensure_language(*state, dictionaries_dir(ctx.state.get<DictionariesFolder>().get()), *lang);
  if (!loaded) return std::unexpected(loaded.error());
  return json(nullptr);
}

CommandResult spellcheck_check(const Args& args, CommandContext& ctx) {
  auto langs = args.strings("langs");
  if (!langs) return std::unexpected(langs.error());
  auto lines = args.strings("lines");
  if (!lines) return std::unexpected(lines.error());
  auto state = ctx.state.shared<SpellcheckState>();
  json result = json::array();
  for (const auto& line : check_lines(*state, *langs, *lines)) {
    json ranges = json::array();
    for (const auto& m : line) ranges.push_back(json{{"start", m.start}, {"end", m.end}});
    result.push_back(std::move(ranges));
  }
  return result;
}

CommandResult spellcheck_suggest(const Args& args, CommandContext& ctx) {
  auto langs = args.strings("langs");
  if (!langs) return std::unexpected(langs.error());
  auto word = args.string("word");
  if (!word) return std::unexpected(word.error());
  auto state = ctx.state.shared<SpellcheckState>();
  json result = json::array();
  for (auto& suggestion : suggest_word(*state, *langs, *word)) result.push_back(std::move(suggestion));
  return result;
}

}  // namespace tovrin::spellcheck
