/*
 * Wraps a PocketSphinx decoder as a Recognizer that turns blocks of samples into partial and final
 * texts. open_recognizer loads the model, one load at a time, and gives the decoder to a
 * PocketSphinx object, which frees it. That object keeps an utterance open between calls: hear
 * feeds it, and finish closes it, reads its text and opens the next. The class has no lock, so its
 * calls must not overlap.
 */
#include "voice_typing/pocketsphinx_recognizer.h"

#include <pocketsphinx.h>
#include <sphinxbase/err.h>

#include <mutex>

#include "core/log.h"

namespace tovrin::voice_typing {

namespace fs = std::filesystem;

namespace {

struct ModelFiles {
  fs::path acoustic;
  fs::path language_model;
  fs::path dictionary;
};

ModelFiles model_files(const fs::path& folder) {
  return {folder / "en-us", folder / "en-us.lm.bin", folder / "cmudict-en-us.dict"};
}

class PocketSphinx final : public Recognizer {
 public:
  // Takes ownership of the decoder and opens the first utterance, which hear and finish both
  // expect to find open.
  explicit PocketSphinx(ps_decoder_t* decoder) : decoder_(decoder) { ps_start_utt(decoder_); }
  ~PocketSphinx() override { ps_free(decoder_); }
  PocketSphinx(const PocketSphinx&) = delete;
  PocketSphinx& operator=(const PocketSphinx&) = delete;

  // Compares the decoder's speech state with that of the previous block. For example, silence,
  // speech "open", speech "open", then silence with the final text "open door" give nothing,
  // Partial "open", nothing, Final "open door".
  std::vector<Heard> hear(std::span<const std::int16_t> samples) override {
    std::vector<Heard> heard;
    // The two FALSE flags keep the word search on and say that this block is not a whole
    // utterance.
    ps_process_raw(decoder_, samples.data(), samples.size(), FALSE, FALSE);
    const bool speech = ps_get_in_speech(decoder_) != 0;
    if (speech) {
      std::string text = hypothesis();
      if (!text.empty() && text != partial_) {
        partial_ = text;
        heard.push_back({Heard::Kind::Partial, std::move(text)});
      }
    } else if (in_speech_) {
      // The pause that ends an utterance.
      if (auto text = finish()) heard.push_back({Heard::Kind::Final, std::move(*text)});
    }
    in_speech_ = speech;
    return heard;
  }

  bool in_speech() const override { return in_speech_; }

  // The text is read between the two calls because ending the utterance settles it and starting
  // the next discards it. Clearing partial_ lets the next utterance report the same words again.
  std::optional<std::string> finish() override {
    ps_end_utt(decoder_);
    std::string text = hypothesis();
    ps_start_utt(decoder_);
    partial_.clear();
    in_speech_ = false;
    if (text.empty()) return std::nullopt;
    return text;
  }

 private:
  std::string hypothesis() {
    int32 score = 0;
    const char* text = ps_get_hyp(decoder_, &score);
    return text ? std::string(text) : std::string();
  }

  ps_decoder_t* decoder_;
  std::string partial_;
  bool in_speech_ = false;
};

}  // namespace

// This folder is the parent of the acoustic one, so en-us appears twice in the full path:
// model_files looks for the acoustic model in en-us/en-us.
fs::path installed_model_folder() { return fs::path(TOVRIN_POCKETSPHINX_MODEL_DIR) / "en-us"; }

std::expected<void, std::string> check_model(const fs::path& folder) {
  const auto files = model_files(folder);
  std::error_code ec;
  // The acoustic model is a folder, so two files inside it are checked on its behalf. An error
  // while looking counts as missing.
  for (const auto& file : {files.acoustic / "mdef", files.acoustic / "means", files.language_model, files.dictionary}) {
    if (!fs::is_regular_file(file, ec)) {
      return std::unexpected(std::string("The speech model is not installed. Install the package ") + kModelPackage +
                             " and try again.");
    }
  }
  return {};
}

std::expected<std::unique_ptr<Recognizer>, std::string> open_recognizer(const fs::path& folder,
                                                                        const std::function<bool()>& wanted) {
  const auto files = model_files(folder);
  const std::string acoustic = files.acoustic.string(), lm = files.language_model.string(),
                    dict = files.dictionary.string();
  // The engine keeps process-wide state, its log above all: a decoder given a log file of its own
  // would close the one every other decoder still writes to, so the log is turned off once, for
  // all of them (it writes pages of set-up detail to standard error). Its set-up is not safe on
  // two threads at once either: loads take turns.
  static std::once_flag log_off;
  std::call_once(log_off, [] { err_set_logfp(nullptr); });
  static std::mutex loading;
  std::lock_guard lock(loading);
  // Asked only with the lock held, since an earlier load may have kept this one waiting. The null
  // pointer is a success value, so callers must check for it apart from the error.
  if (!wanted()) return nullptr;
  cmd_ln_t* config = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", acoustic.c_str(), "-lm", lm.c_str(), "-dict",
                                 dict.c_str(), nullptr);
  if (!config) return std::unexpected(std::string("The speech model could not be read."));
  ps_decoder_t* decoder = ps_init(config);
  // ps_init keeps its own reference to the configuration, so this one is released whether or not
  // the decoder was made.
  cmd_ln_free_r(config);
  if (!decoder) {
    log_diagnostic("voice typing: PocketSphinx refused the model in " + folder.string());
    return std::unexpected(std::string("The speech model could not be read."));
  }
  return std::make_unique<PocketSphinx>(decoder);
}

}  // namespace tovrin::voice_typing
