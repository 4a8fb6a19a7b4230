/*
 * Turns the converter's output folder back into sections with self-contained pages.
 * read_converted_output collects the HTML files, sorts them by path and hands each to
 * read_converted_section, which skips files that are not section files. A section file is scanned
 * for its links; each linked page is then loaded, reduced to its body, stripped of scripts and
 * title block, and has its local files embedded. The markup is searched as text, not parsed:
 * searches run on a copy with ASCII letters lowered, whose offsets also fit the original because
 * lowering keeps the byte length.
 */
#include "html/onenote_html.h"

#include <algorithm>
#include <filesystem>

#include <fmt/format.h>

#include "base/utf8.h"
#include "html/output_names.h"
#include "html/templates.h"
#include "parser/onenote/onenote_fs.h"

namespace tovrin::html {

namespace fs = onenote::fs;

namespace {

// As many lost pages as a section file is read for: it is our own output, but read back as any file.
constexpr std::size_t kMaxLostPages = 100000;

bool is_white(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Finds the first character that is not white, then walks on to the end and remembers where the
// last such character stopped. " a b " gives start 1 and end 4, so "a b"; a text of white space
// alone gives an empty string.
std::string trim(std::string_view text) {
  // Walk characters from each end; the texts here are valid UTF-8.
  auto decode_at = [&](std::size_t i, std::size_t& len) -> char32_t {
    unsigned char c = static_cast<unsigned char>(text[i]);
    // The lead byte gives the length. For C2 A0 the length is 2, the mask 0x1F leaves 2, and 2 *
    // 64 + 0x20 is 0xA0, a white character.
    len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : 4;
    // A character cut off by the end of the text counts as one byte that is not white, so nothing
    // is read past the end.
    if (i + len > text.size()) {
      len = 1;
      return 0xFFFD;
    }
    char32_t v = len == 1 ? c : c & (0xFF >> (len + 1));
    for (std::size_t k = 1; k < len; ++k) v = (v << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    return v;
  };
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t len;
    if (!is_white(decode_at(start, len))) break;
    start += len;
  }
  std::size_t end = start, pos = start;
  while (pos < text.size()) {
    std::size_t len;
    char32_t c = decode_at(pos, len);
    pos += len;
    if (!is_white(c)) end = pos;
  }
  return std::string(text.substr(start, end - start));
}

std::string lower_copy(std::string_view text) { return lower_ascii(std::string(text)); }

// A file that can't be read and one that isn't valid UTF-8 give the same empty result; callers
// skip both.
std::optional<std::string> read_text(const std::string& path) {
  auto bytes = fs::long_read_file(path);
  if (bytes.is_error()) return std::nullopt;
  std::string text(bytes->begin(), bytes->end());
  if (!base::is_valid_utf8(text)) return std::nullopt;
  return text;
}

std::string parent_folder(const std::string& path, const std::string& fallback) {
  auto cut = path.rfind('/');
  if (cut == std::string::npos) return fallback;
  // A file directly under the root keeps "/" as its folder; cutting there would give an empty
  // string.
  return cut == 0 ? "/" : path.substr(0, cut);
}

// The canonical path of `folder` joined with `relative`, when it exists and lies inside `root`.
std::optional<std::string> resolve_inside(const std::string& folder, const std::string& relative,
                                          const std::string& root) {
  // Decoding comes before the path is resolved, so an escaped ".." or slash takes part in the
  // check below.
  std::string target = percent_decode(relative);
  std::replace(target.begin(), target.end(), '\\', '/');
  std::string joined = !target.empty() && target[0] == '/' ? target : join_path(folder, target);
  auto canonical = fs::long_canonicalize(joined);
  if (canonical.is_error()) return std::nullopt;
  const std::string& path = canonical.value();
  // The check is made on the canonical path, since the joined text may still hold "..". The
  // closing slash keeps "/out2/x" from counting as inside "/out". `root` must not be empty.
  std::string prefix = root.back() == '/' ? root : root + "/";
  if (!path.starts_with(prefix)) return std::nullopt;
  return path;
}

// Goes down into subfolders and appends to `out` in listing order; the caller sorts. A folder that
// can't be listed fails the whole read.
Result<bool> collect_html_files(const std::string& folder, std::vector<std::string>& out, int depth) {
  auto entries = fs::long_list_dir(folder);
  if (entries.is_error()) return report("Failed to read converted output: " + entries.error().detail);
  // Folders nested deeper than this are left out without an error, which bounds the recursion.
  if (depth > 256) return true;
  for (const auto& path : entries.value()) {
    auto is_dir = fs::long_is_dir(path);
    if (!is_dir.is_error() && is_dir.value()) {
      TOVRIN_TRY(collect_html_files(path, out, depth + 1));
      continue;
    }
    auto slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    auto dot = name.rfind('.');
    // The extension must be exactly "html" in lower case, and a file named just ".html" is not
    // taken.
    if (dot != std::string::npos && dot != 0 && name.substr(dot + 1) == "html") out.push_back(path);
  }
  return true;
}

std::vector<std::string> split_components(const std::string& path) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    auto cut = path.find('/', start);
    if (cut == std::string::npos) cut = path.size();
    // Empty parts are dropped, so "/a//b" gives "a" and "b".
    if (cut > start) parts.push_back(path.substr(start, cut - start));
    start = cut + 1;
  }
  return parts;
}

struct NavLink {
  std::string href;
  std::string title;
  std::int32_t level = 0;
};

// Reads a class token such as "l2" as 2; an optional sign is allowed. Anything else after the "l",
// or a number outside 32 bits, gives nothing.
std::optional<std::int32_t> level_token(std::string_view token) {
  if (token.size() < 2 || token[0] != 'l') return std::nullopt;
  std::string_view number = token.substr(1);
  bool negative = false;
  if (number[0] == '+' || number[0] == '-') {
    negative = number[0] == '-';
    number.remove_prefix(1);
  }
  if (number.empty()) return std::nullopt;
  std::int64_t value = 0;
  for (char c : number) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    // Checked after each digit, so the 64-bit value can't overflow however long the token is.
    // 2147483648 itself passes here because it is valid with a minus sign.
    if (value > 2147483648LL) return std::nullopt;
  }
  if (negative) value = -value;
  if (value > 2147483647LL || value < -2147483648LL) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

// The places of the pages the section file says could not be read.
std::vector<std::size_t> lost_pages_of(const std::string& text) {
  std::vector<std::size_t> places;
  auto at = text.find(fmt::format("<meta name=\"{}\" content=\"", kLostPagesMeta));
  if (at == std::string::npos) return places;
  std::size_t place = 0;
  bool digits = false;
  // Skips the 9 characters of the attribute's name, equals sign and quote, then reads numbers
  // parted by spaces: "3 7" gives 3 and 7. A number is stored when the character after it is met,
  // so the closing quote stores the last one and then ends the loop.
  for (std::size_t i = text.find("content=\"", at) + 9; i < text.size() && places.size() < kMaxLostPages; ++i) {
    char c = text[i];
    // The bound on `place` keeps the multiplication from overflowing on a long run of digits.
    if (c >= '0' && c <= '9' && place < kMaxLostPages * 100) {
      place = place * 10 + static_cast<std::size_t>(c - '0');
      digits = true;
      continue;
    }
    if (digits) places.push_back(place);
    place = 0;
    digits = false;
    if (c != ' ') break;
  }
  return places;
}

std::optional<ConvertedSection> read_section_file(const std::string& path, const std::string& text,
                                                  const std::string& root) {
  std::string folder = parent_folder(path, root);
  ConvertedSection section;
  if (auto open = find_ignore_ascii_case(text, "<title>")) {
    // Tags are stripped before entities are decoded; the other way round, a title holding
    // "&lt;b&gt;" would lose its "<b>" as a tag.
    if (auto close = find_ignore_ascii_case(text, "</title>", *open + 7))
      section.name = trim(decode_entities(strip_tags(std::string_view(text).substr(*open + 7, *close - *open - 7))));
  }
  // Without a usable title the file name's stem serves, and a fixed name if that stem is empty or
  // not valid UTF-8.
  if (section.name.empty()) {
    auto slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    auto dot = name.rfind('.');
    std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
    section.name = stem.empty() || !base::is_valid_utf8(stem) ? "Imported Section" : stem;
  }
  section.lost_pages = lost_pages_of(text);
  std::vector<NavLink> links;
  std::size_t offset = 0;
  while (offset < text.size()) {
    auto open = find_ignore_ascii_case(text, "<a ", offset);
    if (!open) break;
    auto close = text.find('>', *open);
    if (close == std::string::npos) break;
    auto end = find_ignore_ascii_case(text, "</a>", close + 1);
    // An unclosed link ends the scan; links found before it are kept.
    if (!end) break;
    std::string_view tag(text.data() + *open, close - *open);
    std::string href = attribute_value(tag, "href").value_or("");
    std::string klass = attribute_value(tag, "class").value_or("");
    std::int32_t level = 0;
    std::size_t pos = 0;
    while (pos < klass.size()) {
      while (pos < klass.size() && is_white(static_cast<unsigned char>(klass[pos]))) ++pos;
      std::size_t start = pos;
      while (pos < klass.size() && !is_white(static_cast<unsigned char>(klass[pos]))) ++pos;
      if (pos > start) {
        if (auto n = level_token(std::string_view(klass).substr(start, pos - start))) {
          // Class levels count from 1 and page levels from 0: "l1" gives 0 and "l3" gives 2. Zero
          // and negative numbers also give 0, and the first level token in the class wins.
          level = *n >= 2 ? *n - 1 : 0;
          break;
        }
      }
    }
    if (!href.empty())
      links.push_back({href, trim(strip_tags(std::string_view(text).substr(close + 1, *end - close - 1))), level});
    offset = *end + 4;
  }
  for (const auto& link : links) {
    // Links are followed only inside the output folder.
    auto page_path = resolve_inside(folder, link.href, root);
    // A link that leads outside the output or to no file is passed over, and so is an unreadable
    // file or one that isn't a page; the section still comes back with its other pages.
    if (!page_path) continue;
    auto page_text = read_text(*page_path);
    if (!page_text || classify_html_file(*page_text) != HtmlFileKind::PageFile) continue;
    // Scripts go first because remove_title_block acts only when nothing but white space stands
    // before the title; a script ahead of it would keep the title in place.
    std::string body = trim(remove_title_block(remove_scripts(page_body(*page_text))));
    // Sources in a page are relative to the page's own folder, which may differ from the
    // section's.
    body = inline_sources(body, parent_folder(*page_path, folder), root);
    section.pages.push_back({decode_entities(link.title), std::move(body), link.level});
  }
  return section;
}

}  // namespace

HtmlFileKind classify_html_file(std::string_view text) {
  // The exact frames the templates write: page text cannot hold them, since pages escape "<".
  if (text.find(kNotebookFrame) != std::string_view::npos) return HtmlFileKind::NotebookFile;
  if (text.find(kSectionFrame) != std::string_view::npos) return HtmlFileKind::SectionFile;
  // This is also the answer for any text with neither frame, so it doesn't prove that the
  // converter wrote the file.
  return HtmlFileKind::PageFile;
}

Result<std::vector<ConvertedSection>> read_converted_output(const std::string& output_folder) {
  std::vector<std::string> files;
  TOVRIN_TRY(collect_html_files(output_folder, files, 0));
  auto root = fs::long_canonicalize(output_folder);
  if (root.is_error()) return report("Failed to read converted output: " + root.error().detail);
  // Sorting makes the section order independent of the order in which folders are listed.
  std::sort(files.begin(), files.end(), before_in_output);
  std::vector<ConvertedSection> sections;
  for (const auto& path : files) {
    // Files that give no section are skipped; only when none gives one does the whole read fail.
    if (auto section = read_converted_section(path, root.value())) sections.push_back(std::move(*section));
  }
  if (sections.empty()) return report("No readable pages were found in the converted OneNote file.");
  return sections;
}

std::optional<ConvertedSection> read_converted_section(const std::string& path, const std::string& root) {
  auto text = read_text(path);
  if (!text || classify_html_file(*text) != HtmlFileKind::SectionFile) return std::nullopt;
  auto section = read_section_file(path, *text, root);
  // A section of which no page could be read still says which pages it lost.
  if (!section || (section->pages.empty() && section->lost_pages.empty())) return std::nullopt;
  // A notebook's section files lie in its folder, in one folder per section group; a single
  // section's file lies at the top.
  std::error_code error;
  const auto relative = std::filesystem::weakly_canonical(path, error).lexically_relative(root);
  std::vector<std::string> parts;
  for (const auto& part : relative) parts.push_back(part.string());
  // The first part is the notebook's folder and the last the file, so "N/G/S.html" gives the group
  // "G" and "N/S.html" gives none. A path that couldn't be resolved or lies outside `root` gets no
  // groups.
  if (!error && parts.size() >= 3 && parts.front() != "..") section->groups.assign(parts.begin() + 1, parts.end() - 1);
  return section;
}

bool before_in_output(const std::string& path, const std::string& other) {
  // Comparing part by part keeps a folder's files together. As plain strings "a b/x" would sort
  // before "a/x", since a space is lower than a slash; by parts "a" comes before "a b".
  return split_components(path) < split_components(other);
}

std::optional<std::size_t> find_ignore_ascii_case(std::string_view text, std::string_view needle, std::size_t from) {
  if (from > text.size()) return std::nullopt;
  std::string lowered = lower_copy(text.substr(from));
  auto found = lowered.find(lower_copy(needle));
  if (found == std::string::npos) return std::nullopt;
  // The search ran on the tail from `from`, so that is added back to give an offset into the whole
  // text.
  return from + found;
}

// Matches the name in any ASCII case but needs double quotes around the value. The value is
// returned as written, with entities not decoded; a missing closing quote gives nothing, while an
// empty value gives an empty string.
std::optional<std::string> attribute_value(std::string_view tag, std::string_view name) {
  std::string needle = lower_copy(name) + "=\"";
  auto found = lower_copy(tag).find(needle);
  if (found == std::string::npos) return std::nullopt;
  auto start = found + needle.size();
  auto end = tag.find('"', start);
  if (end == std::string_view::npos) return std::nullopt;
  return std::string(tag.substr(start, end - start));
}

// Drops everything from "<" up to the next ">", or to the end if none follows. A stray ">" in the
// text is dropped as well.
std::string strip_tags(std::string_view text) {
  std::string out;
  bool inside = false;
  for (char c : text) {
    if (c == '<') inside = true;
    else if (c == '>') inside = false;
    else if (!inside) out += c;
  }
  return out;
}

// Decodes in one pass, so "&amp;lt;" becomes "&lt;" and is not decoded again.
std::string decode_entities(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '&') {
      out += text[i++];
      continue;
    }
    // The semicolon must come within 11 characters of the ampersand, which keeps a bare "&" from
    // searching through the rest of the text.
    std::string_view ahead = text.substr(i + 1, 11);
    auto semi = ahead.find(';');
    std::optional<std::string> decoded;
    if (semi != std::string_view::npos) {
      std::string_view ref = ahead.substr(0, semi);
      if (ref == "lt") decoded = "<";
      else if (ref == "gt") decoded = ">";
      else if (ref == "amp") decoded = "&";
      else if (ref == "quot") decoded = "\"";
      else if (ref == "apos") decoded = "'";
      else if (ref == "nbsp") decoded = " ";
      else if (ref.size() >= 2 && ref[0] == '#') {
        std::string_view digits = ref.substr(1);
        int base = 10;
        if (!digits.empty() && (digits[0] == 'x' || digits[0] == 'X')) {
          base = 16;
          digits.remove_prefix(1);
        }
        if (!digits.empty() && digits[0] == '+') digits.remove_prefix(1);
        std::uint64_t value = 0;
        bool ok = !digits.empty();
        for (char c : digits) {
          int d = c >= '0' && c <= '9'                 ? c - '0'
                  : base == 16 && c >= 'a' && c <= 'f' ? c - 'a' + 10
                  : base == 16 && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                       : -1;
          if (d < 0) {
            ok = false;
            break;
          }
          value = value * base + d;
          // Stopping at the highest Unicode code point after each digit also rules out overflow.
          if (value > 0x10FFFF) {
            ok = false;
            break;
          }
        }
        // Surrogates are no characters of their own and have no valid UTF-8 form, so such a
        // reference stays as text.
        if (ok && !(value >= 0xD800 && value <= 0xDFFF)) {
          std::string s;
          base::append_utf8(s, static_cast<char32_t>(value));
          decoded = s;
        }
      }
    }
    if (decoded) {
      out += *decoded;
      // Skips the ampersand, the reference and the semicolon: for "&amp;" `semi` is 3 and `i`
      // moves by 5.
      i += semi + 2;
    } else {
      // An unknown reference keeps its ampersand, and the characters after it are then copied as
      // ordinary text.
      out += '&';
      ++i;
    }
  }
  return out;
}

std::string percent_decode(std::string_view text) {
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string bytes;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // An escape needs two hex digits after it; "%zz" or a "%" at the end is copied unchanged.
    if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
      bytes += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
      i += 2;
    } else {
      bytes += text[i];
    }
  }
  // Bytes are gathered first and checked as a whole, because one character can span several
  // escapes, as "%C3%A9" does.
  return base::lossy_utf8(bytes);
}

std::string page_body(const std::string& text) {
  std::string lowered = lower_copy(text);
  auto open = lowered.find("<body");
  auto close = lowered.rfind("</body>");
  // Text without a body element is returned whole, so a bare fragment still works as a page.
  if (open == std::string::npos || close == std::string::npos || open >= close) return text;
  auto gt = lowered.find('>', open);
  if (gt == std::string::npos) return text;
  // A '>' only after the closing tag leaves no body at all.
  if (gt >= close) return {};
  return text.substr(gt + 1, close - gt - 1);
}

std::string remove_scripts(const std::string& text) {
  std::string out;
  std::string lowered = lower_copy(text);
  std::size_t pos = 0;
  while (true) {
    auto open = lowered.find("<script", pos);
    if (open == std::string::npos) {
      out.append(text, pos, std::string::npos);
      break;
    }
    out.append(text, pos, open - pos);
    auto close = lowered.find("</script>", open);
    // An unclosed script drops the rest of the text, so none of its code ends up in the page as
    // text.
    if (close == std::string::npos) break;
    pos = close + 9;
  }
  return out;
}

std::string remove_title_block(const std::string& text) {
  std::string lowered = lower_copy(text);
  auto marker = lowered.find("class=\"title\"");
  if (marker == std::string::npos) return text;
  auto lt = lowered.rfind('<', marker);
  if (lt == std::string::npos) return text;
  // Only a title at the very start is removed; an element of that class after other content stays.
  if (!trim(std::string_view(text).substr(0, lt)).empty()) return text;
  auto gt = lowered.find('>', lt);
  if (gt == std::string::npos) return text;
  std::size_t offset = gt + 1;
  // The title's own opening tag counts as 1. Each "<div" adds one and each "</div>" takes one, so
  // a title with one inner div goes 1, 2, 1, 0 and the cut falls after its own closing tag.
  int depth = 1;
  while (depth > 0) {
    auto open = lowered.find("<div", offset);
    auto close = lowered.find("</div>", offset);
    // With closing tags missing, the cut falls after the last tag counted.
    if (close == std::string::npos) break;
    if (open != std::string::npos && open < close) {
      offset = open + 4;
      ++depth;
    } else {
      offset = close + 6;
      --depth;
    }
  }
  return text.substr(offset);
}

// Copies the text and swaps each local address for a data address. An address that can't be
// resolved inside `root` or read is left as it was.
std::string inline_sources(const std::string& text, const std::string& page_folder, const std::string& root) {
  std::string out;
  out.reserve(text.size());
  std::string lowered = lower_copy(text);
  std::size_t pos = 0;
  while (true) {
    // Pictures (src) and attached files (href): both are files of this output.
    auto src = lowered.find("src=\"", pos);
    auto href = lowered.find("href=\"", pos);
    if (src == std::string::npos && href == std::string::npos) break;
    // npos is the largest value, so when one of the two isn't found the other is taken. The 6 and
    // 5 are the lengths of the matched text up to and including the quote.
    std::size_t start = href < src ? href + 6 : src + 5;
    auto quote = text.find('"', start);
    if (quote == std::string::npos) break;
    out.append(text, pos, start - pos);
    std::string value = text.substr(start, quote - start);
    bool kept = value.starts_with("data:") || value.starts_with("http://") || value.starts_with("https://") ||
                value.starts_with("/") || value.empty();
    std::string replaced = value;
    if (!kept) {
      // Only files of this output are inlined: a crafted page text must not pull in a local file.
      if (auto path = resolve_inside(page_folder, value, root)) {
        auto bytes = fs::long_read_file(*path);
        if (!bytes.is_error())
          replaced = "data:" + mime_type_for(*path, bytes.value()) + ";base64," + base64_encode(bytes.value());
      }
    }
    out += replaced;
    // Goes on at the closing quote, which the next append copies. The embedded data goes only to
    // `out` and is never searched.
    pos = quote;
  }
  out.append(text, pos, std::string::npos);
  return out;
}

// A known extension decides without a look at the contents. Otherwise the first bytes are compared
// with three picture signatures, and anything else is plain binary data.
std::string mime_type_for(std::string_view path, const std::vector<std::uint8_t>& bytes) {
  auto slash = path.rfind('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  auto dot = name.rfind('.');
  if (dot != std::string_view::npos && dot != 0) {
    std::string ext = lower_copy(name.substr(dot + 1));
    if (ext == "png") return "image/png";
    if (ext == "jpg" || ext == "jpeg") return "image/jpeg";
    if (ext == "gif") return "image/gif";
    if (ext == "bmp") return "image/bmp";
    if (ext == "webp") return "image/webp";
    if (ext == "svg") return "image/svg+xml";
  }
  if (bytes.size() >= 4 && bytes[0] == 0x89 && bytes[1] == 0x50 && bytes[2] == 0x4E && bytes[3] == 0x47)
    return "image/png";
  if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) return "image/jpeg";
  if (bytes.size() >= 4 && bytes[0] == 'G' && bytes[1] == 'I' && bytes[2] == 'F' && bytes[3] == '8') return "image/gif";
  return "application/octet-stream";
}

std::string base64_encode(const std::vector<std::uint8_t>& bytes) {
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  // Takes three bytes as 24 bits and writes four characters of 6 bits each: "Man" gives "TWFu".
  // Writing the test as i + 2 < size avoids an unsigned wrap on short input.
  for (; i + 2 < bytes.size(); i += 3) {
    std::uint32_t v = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  // One byte left gives two characters and two signs of padding, as "M" gives "TQ=="; two bytes
  // left give three characters and one.
  if (i + 1 == bytes.size()) {
    std::uint32_t v = bytes[i] << 16;
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += "==";
  } else if (i + 2 == bytes.size()) {
    std::uint32_t v = (bytes[i] << 16) | (bytes[i + 1] << 8);
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += '=';
  }
  return out;
}

}  // namespace tovrin::html
