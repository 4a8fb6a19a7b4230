#pragma once
// The recognizer on PocketSphinx with Debian's US-English model (package pocketsphinx-en-us).
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "voice_typing/recognizer.h"

namespace tovrin::voice_typing {

// The language the model listens in, as a BCP 47 tag.
inline constexpr const char* kModelLanguage = "en-US";
inline constexpr const char* kModelPackage = "pocketsphinx-en-us";

// Where the package puts the model.
std::filesystem::path installed_model_folder();

// Succeeds when the folder holds every file the recognizer reads; the error names the package.
std::expected<void, std::string> check_model(const std::filesystem::path& folder);

// Loads the model (about two seconds: not for the UI thread). Loads take turns; `wanted` is asked
// when this one's turn comes, and null is the answer when it no longer is.
std::expected<std::unique_ptr<Recognizer>, std::string> open_recognizer(const std::filesystem::path& folder,
                                                                        const std::function<bool()>& wanted);

}  // namespace tovrin::voice_typing
