#include "html/page/page.h"

#include <fmt/format.h>

#include "html/utils.h"
#include "parser/onenote/onenote_fs.h"

namespace tovrin::html {

namespace {

// The text after the last dot; none when the only dot is the first character.
std::optional<std::string> extension_of(std::string_view name) {
  auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  return std::string(name.substr(dot + 1));
}



// Top-level media type by extension, for the kinds a page can play.
std::string media_kind(std::string_view extension) {
  static const char* kAudio[] = {"mp3", "wav", "wma", "m4a", "aac", "ogg", "oga", "flac", "mid", "midi", "opus", "aif", "aiff"};
  static const char* kVideo[] = {"mp4", "m4v", "mov", "avi", "wmv", "webm", "mkv", "mpg", "mpeg", "ogv", "3gp", "flv"};
  std::string ext = lower_ascii(std::string(extension));
  for (const char* a : kAudio)
    if (ext == a) return "audio";
  for (const char* v : kVideo)
    if (ext == v) return "video";
  return "other";
}

}  // namespace

Result<std::string> unique_file_name(std::set<std::string>& names, std::string_view name) {
  auto sanitized = output_file_name(name);
  if (!sanitized) return sanitized.error();
  std::string base = *sanitized;
  if (!names.contains(base)) {
    names.insert(base);
    return base;
  }
  std::string stem, extension;
  auto dot = base.rfind('.');
  if (dot != std::string::npos && dot != 0 && dot != base.size() - 1) {
    stem = base.substr(0, dot);
    extension = base.substr(dot + 1);
  } else {
    stem = base;
    while (!stem.empty() && stem.back() == '.') stem.pop_back();
    extension = "bin";
  }
  for (std::uint32_t n = 0;; ++n) {
    std::string candidate = fmt::format("{}-{}.{}", stem, n, extension);
    if (!names.contains(candidate)) {
      names.insert(candidate);
      return candidate;
    }
  }
}

Result<std::string> render_image(PageContext& context, const onenote::Image& image) {
  std::string html;
  auto reader = onenote::image_data(image);
  if (reader) {
    auto bytes = reader->read_to_end();
    if (bytes.is_error()) return wrap_report("Failed to read image prefix", bytes.error().message());
    std::vector<std::uint8_t> prefix(bytes->begin(), bytes->begin() + std::min<std::size_t>(bytes->size(), 1024));
    std::string name;
    if (image.file_name) {
      std::string file_name = *image.file_name;
      auto extension = extension_of(file_name);
      if (extension && extension->size() == 3 && lower_ascii(*extension) == "pdf" && has_png_signature(prefix))
        file_name += ".png";
      auto unique = unique_file_name(context.section.image_names, file_name);
      if (!unique) return unique.error();
      name = *unique;
    } else {
      // The extension comes from the file: it passes the sanitiser like every written name.
      std::string extension = image.extension ? *image.extension : std::string();
      for (std::uint32_t n = 0;; ++n) {
        std::string candidate = sanitize(fmt::format("image{}{}", n, extension));
        if (!context.section.image_names.contains(candidate)) {
          context.section.image_names.insert(candidate);
          name = candidate;
          break;
        }
      }
    }
    auto written = onenote::fs::long_write_file_with_parents(join_path(context.output_folder, name), *bytes);
    if (written.is_error()) return wrap_report("Failed to write image", written.error().message());
    StyleMap attributes{{"src", name}};
    if (image.alt_text) attributes["alt"] = *image.alt_text;
    StyleMap style;
    if (image.max_width) style["max-width"] = px_length(*image.max_width);
    if (image.max_height) style["max-height"] = px_length(*image.max_height);
    if (image.offset_horizontal || image.offset_vertical) {
      style["position"] = "absolute";
      if (image.offset_horizontal) style["left"] = px_length(*image.offset_horizontal);
      if (image.offset_vertical) style["top"] = px_length(*image.offset_vertical);
    }
    if (!style.empty()) attributes["style"] = style_declarations(style);
    html = "<img " + style_attributes(attributes) + " />";
  }
  return wrap_with_note_tags(context, image.note_tags, std::move(html));
}

Result<std::string> render_embedded_file(PageContext& context, const onenote::EmbeddedFile& file) {
  auto name = unique_file_name(context.section.image_names, file.file_name);
  if (!name) return name.error();
  auto reader = onenote::embedded_file_data(file);
  auto written = reader ? onenote::fs::long_write_file(join_path(context.output_folder, *name), *reader)
                        : onenote::fs::long_write_file_with_parents(join_path(context.output_folder, *name), {});
  if (written.is_error()) return wrap_report("Failed to write embedded file", written.error().message());
  std::string kind = file.file_type == onenote::EmbeddedFileType::Audio   ? "audio"
                     : file.file_type == onenote::EmbeddedFileType::Video ? "video"
                     : extension_of(file.file_name)                       ? media_kind(*extension_of(file.file_name))
                                                                          : "other";
  std::string src = html_escape(*name);
  std::string html = kind == "audio"   ? "<audio controls src=\"" + src + "\"></audio>"
                     : kind == "video" ? "<video controls src=\"" + src + "\"></video>"
                                       : "<embed src=\"" + src + "\" />";
  return wrap_with_note_tags(context, file.note_tags, std::move(html));
}

}  // namespace tovrin::html
