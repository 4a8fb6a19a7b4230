#pragma once
// The two OneNote import commands: a file chosen by path, or one dropped on the window as a raw
// body. Both convert into a temporary folder, read it back and remove it before answering; the
// folders of one process are made in one parent folder of its own.
#include <cstdint>
#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/args.h"
#include "core/command.h"
#include "html/onenote_html.h"

namespace tovrin::notes_folder {
class FileScope;
}

namespace tovrin::onenote_import {

inline constexpr std::size_t kMaxDroppedBytes = 20 * 1024 * 1024;

using Sections = std::vector<html::ConvertedSection>;

// Takes each section as soon as it is converted and read back, while the next one converts;
// false: nobody waits for the rest, and the conversion stops.
using SectionDone = std::function<bool(html::ConvertedSection section)>;
// The numbers of the sections given to SectionDone (the first is 0) in the order of the answer.
using SectionOrder = std::vector<std::size_t>;

// The whole import of one file the user picked or dropped (see notes_folder::FileScope); the
// sections with their pages, or the message for the user.
std::expected<Sections, std::string> convert_onenote_file(std::string_view path, const notes_folder::FileScope& scope);
std::expected<SectionOrder, std::string> convert_onenote_file(std::string_view path,
                                                              const notes_folder::FileScope& scope,
                                                              const SectionDone& done);
// The conversion itself, of a path already admitted or of our own (a dropped body written to a
// temporary folder).
std::expected<Sections, std::string> convert_file(std::string_view path);
std::expected<SectionOrder, std::string> convert_file(std::string_view path, const SectionDone& done);
std::expected<SectionOrder, std::string> convert_onenote_bytes_raw(const std::vector<std::uint8_t>* body,
                                                                   const std::string* file_name_header,
                                                                   const SectionDone& done);
// Removes from the temporary folder the conversion folders of ours last changed more than a day
// ago: what a crash or a failed removal left. Run at start; failures are passed over.
void sweep_stale_conversion_folders();

json sections_json(Sections sections);

CommandResult convert_onenote(const Args& args, CommandContext& ctx);
CommandResult convert_onenote_bytes(const Args& args, CommandContext& ctx);

}  // namespace tovrin::onenote_import
