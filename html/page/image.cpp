#include "html/page/page.h"

#include <fmt/format.h>

#include "html/output_names.h"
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
  static const char* kAudio[] = {"mp3",  "wav", "wma",  "m4a",  "aac", "ogg", "oga",
                                 "flac", "mid", "midi", "opus", "aif", "aiff"};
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
  // A file stored without a usable name (none, or only characters no file name may hold) is still
  // written: one such file must not cost its section.
  auto named = output_file_name(name);
  std::string base = named ? std::move(*named) : std::string("attachment");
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

namespace {

// The texts a picture carries: its alternative text and the text recognised in it (a printout's
// words), so the page's text holds them.
std::string picture_text(const onenote::Image& image) {
  std::string text = image.alt_text.value_or("");
  if (image.recognized_text && !image.recognized_text->empty() && *image.recognized_text != text) {
    if (!text.empty()) text += '\n';
    text += *image.recognized_text;
  }
  return text;
}

// The name a file is written under, once per section: pictures of one printout all name the same
// document, which is written a single time. `write` writes the bytes to a path.
template <typename Write>
Result<std::string> write_once(PageContext& context, std::string_view wanted, const parser::FileBlob& blob,
                               Write&& write) {
  SectionContext::FileKey key{blob.source.get(), blob.offset, blob.length};
  if (blob.length > 0)
    if (auto found = context.section.written_files.find(key); found != context.section.written_files.end())
      return found->second;
  std::string name = TOVRIN_TRY(unique_file_name(context.section.image_names, wanted));
  auto written = write(join_path(context.output_folder, name));
  if (written.is_error()) return wrap_report("Failed to write embedded file", written.error().message());
  if (blob.length > 0) context.section.written_files.emplace(key, name);
  return name;
}

// A link that saves the file: nothing the file holds runs when the page is opened. Empty when the
// page already links to that file.
std::string file_link(PageContext& context, const std::string& name, std::string_view shown, std::uint64_t size) {
  if (!context.linked_files.insert(name).second) return {};
  // The name to save under and the size in bytes also travel as attributes, for the import.
  const std::string escaped = html_escape(shown.empty() ? std::string_view(name) : shown);
  return fmt::format(
      "<a class=\"attachment\" href=\"{}\" download=\"{}\" data-size=\"{}\">{} <span "
      "class=\"attachment-size\">({})</span></a>",
      html_escape(name), escaped, size, escaped, file_size_text(size));
}

// A name of the form "image{n}{extension}" not yet used in the section. The extension comes from
// the file: it passes the sanitiser like every written name.
std::string numbered_image_name(PageContext& context, std::string_view extension) {
  for (std::uint32_t n = 0;; ++n) {
    std::string candidate = sanitize(fmt::format("image{}{}", n, extension));
    if (!context.section.image_names.contains(candidate)) {
      context.section.image_names.insert(candidate);
      return candidate;
    }
  }
}

// Writes a picture's bytes under `name` and gives the <img> that shows them, with the picture's
// texts as its alternative text.
Result<std::string> picture_tag(PageContext& context, const onenote::Image& image, const std::string& name,
                                const std::vector<std::uint8_t>& bytes) {
  auto written = onenote::fs::long_write_file_with_parents(join_path(context.output_folder, name), bytes);
  if (written.is_error()) return wrap_report("Failed to write image", written.error().message());
  StyleMap attributes{{"src", name}};
  if (std::string text = picture_text(image); !text.empty()) attributes["alt"] = text;
  StyleMap style;
  if (image.max_width) style["max-width"] = px_length(*image.max_width);
  if (image.max_height) style["max-height"] = px_length(*image.max_height);
  if (image.offset_horizontal || image.offset_vertical) {
    style["position"] = "absolute";
    if (image.offset_horizontal) style["left"] = px_length(*image.offset_horizontal);
    if (image.offset_vertical) style["top"] = px_length(*image.offset_vertical);
  }
  if (!style.empty()) attributes["style"] = style_declarations(style);
  return "<img " + style_attributes(attributes) + " />";
}

// The extension a picture's bytes call for (of the kinds is_picture_data takes).
std::string_view picture_extension(const std::vector<std::uint8_t>& bytes) {
  const auto at = [&](std::size_t i) { return i < bytes.size() ? bytes[i] : -1; };
  if (at(0) == 0xFF && at(1) == 0xD8) return ".jpg";
  if (at(0) == 'G' && at(1) == 'I') return ".gif";
  if (at(0) == 'B' && at(1) == 'M') return ".bmp";
  if ((at(0) == 'I' && at(1) == 'I') || (at(0) == 'M' && at(1) == 'M')) return ".tiff";
  if (at(0) == 0x01 && at(40) == ' ' && at(41) == 'E' && at(42) == 'M' && at(43) == 'F') return ".emf";
  if (at(0) == 0xD7 || ((at(0) == 0x01 || at(0) == 0x02) && at(2) == 0x09)) return ".wmf";
  return has_png_signature(bytes) ? ".png" : "";
}

// The picture OneNote shows for data that is no picture (a printout's page), when it has one.
Result<std::optional<std::vector<std::uint8_t>>> shown_picture(const onenote::Image& image) {
  if (!image.shown_picture) return std::optional<std::vector<std::uint8_t>>{};
  auto bytes = image.shown_picture->open_reader()->read_to_end();
  if (bytes.is_error()) return wrap_report("Failed to read image prefix", bytes.error().message());
  if (!is_picture_data(*bytes)) return std::optional<std::vector<std::uint8_t>>{};
  return std::optional<std::vector<std::uint8_t>>{std::move(*bytes)};
}

// A picture whose bytes are no picture (a printout's XPS document): a link to the file, then the
// page's own picture with the picture's texts as its alternative text, or, without one, the texts.
Result<std::string> render_picture_file(PageContext& context, const onenote::Image& image,
                                        const std::vector<std::uint8_t>& bytes) {
  std::string html;
  if (!bytes.empty()) {
    std::string wanted = image.file_name.value_or("attachment");
    if (image.extension && !lower_ascii(wanted).ends_with(lower_ascii(*image.extension))) wanted += *image.extension;
    std::string name = TOVRIN_TRY(write_once(context, wanted, *image.data, [&](const std::string& path) {
      return onenote::fs::long_write_file_with_parents(path, bytes);
    }));
    html = file_link(context, name, image.file_name.value_or(name), bytes.size());
  }
  if (auto shown = TOVRIN_TRY(shown_picture(image)))
    return html +
           TOVRIN_TRY(picture_tag(context, image, numbered_image_name(context, picture_extension(*shown)), *shown));
  std::string text = picture_text(image);
  if (!text.empty()) html += "<div class=\"picture-text\">" + convert_line_breaks(escape_text(text)) + "</div>";
  return html;
}

}  // namespace

Result<std::string> render_image(PageContext& context, const onenote::Image& image) {
  std::string html;
  auto reader = onenote::image_data(image);
  if (reader) {
    auto bytes = reader->read_to_end();
    if (bytes.is_error()) return wrap_report("Failed to read image prefix", bytes.error().message());
    if (!is_picture_data(*bytes))
      return wrap_with_note_tags(context, image.note_tags, TOVRIN_TRY(render_picture_file(context, image, *bytes)));
    std::string name;
    if (image.file_name) {
      std::string file_name = *image.file_name;
      auto extension = extension_of(file_name);
      if (extension && extension->size() == 3 && lower_ascii(*extension) == "pdf" && has_png_signature(*bytes))
        file_name += ".png";
      name = TOVRIN_TRY(unique_file_name(context.section.image_names, file_name));
    } else {
      // Named by the kind its bytes show where the notebook gives no extension, so the file opens.
      name = numbered_image_name(context,
                                 image.extension ? std::string_view(*image.extension) : picture_extension(*bytes));
    }
    html = TOVRIN_TRY(picture_tag(context, image, name, *bytes));
  }
  return wrap_with_note_tags(context, image.note_tags, std::move(html));
}

Result<std::string> render_embedded_file(PageContext& context, const onenote::EmbeddedFile& file) {
  std::string name = TOVRIN_TRY(write_once(context, file.file_name, file.data, [&](const std::string& path) {
    auto reader = onenote::embedded_file_data(file);
    return reader ? onenote::fs::long_write_file(path, *reader) : onenote::fs::long_write_file_with_parents(path, {});
  }));
  std::string kind = file.file_type == onenote::EmbeddedFileType::Audio   ? "audio"
                     : file.file_type == onenote::EmbeddedFileType::Video ? "video"
                     : extension_of(file.file_name)                       ? media_kind(*extension_of(file.file_name))
                                                                          : "other";
  std::string src = html_escape(name);
  std::string html = kind == "audio"   ? "<audio controls src=\"" + src + "\"></audio>"
                     : kind == "video" ? "<video controls src=\"" + src + "\"></video>"
                                       : file_link(context, name, file.file_name, file.data.length);
  return wrap_with_note_tags(context, file.note_tags, std::move(html));
}

}  // namespace tovrin::html
