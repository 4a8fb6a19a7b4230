/*
 * Builds the HTML of the three kinds of output by appending to one string: a page with its styles
 * and body, and the section and notebook files, which each pair a list of links with an iframe.
 * Those two share nav_prologue, which opens the list, and kNavScript, which marks the current
 * link. Links load into the iframe through its name. A page or section shown in a frame posts its
 * address to the parent window, whose script then moves the highlight to the matching link.
 */
#include "html/templates.h"

#include <fmt/format.h>

namespace tovrin::html {

namespace {

// These rules come before the page's own, so a page rule of equal specificity wins. The note tag's
// position and size go through two custom properties: the "-large" variant changes only those, and
// both the picture and the text forms follow.
constexpr std::string_view kDefaultCss = R"(/*** Start default CSS ***/
* { margin: 0; padding: 0; font-weight: normal; }
table, tr, td { border-color: #A3A3A3; }
ul, ol { padding: 0; }
body { position: relative; margin-left: 32px; }
ul.tagged-list { list-style-type: none; }
.container-outline li.checkbox-item { list-style-type: none; }
.container-outline li.checkbox-item::marker { content: ""; }
.attachment, .attachment-size, .picture-text { font-size: 11pt; }
.title .outline-element { display: inline; }
.title .outline-element + .outline-element { margin-left: 10px; }
.container-outline { font-family: Calibri, sans-serif; font-size: 6pt; }
.ink-text, .ink-space { position: relative; display: inline-block; vertical-align: bottom; }
.ink-text { top: 0; left: 0; }
.note-tag-icon { position: relative; --note-tag-left: -23px; --note-tag-font-size: 16px; }
.note-tag-icon.-large { --note-tag-left: -25px; --note-tag-font-size: 20px; }
.note-tag-icon > svg, .note-tag-icon > img { position: absolute; left: var(--note-tag-left); width: var(--note-tag-font-size); height: var(--note-tag-font-size); }
.note-tag-icon > .text { position: absolute; left: var(--note-tag-left); font-size: var(--note-tag-font-size); }
.note-tag-icon.-checkbox > .text { bottom: -0.2em; }
.icon-secondary > * { position: absolute; fill: black; color: black; filter: drop-shadow(0 0 2px white); height: 12px; top: -1px; }
.icon-secondary > .content { height: auto; font-size: 10px; user-select: none; }
/*** End default CSS ***/)";

// The body is a flex row: the list keeps between 200 and 300 pixels, and the frame with class
// "content" takes the rest.
constexpr std::string_view kNavStyle = R"(    <style>
        html, body { margin: 0; padding: 0; }
        body { display: flex; }
        nav { height: 100vh; min-width: 200px; max-width: 300px; font-family: system-ui, -apple-system, "Segoe UI", Roboto, sans-serif; border-right: 1px solid rgb(235, 235, 235); }
        nav ul { padding: 0; margin: 0; overflow-y: auto; height: 100%; }
        nav li { padding: 10px 20px; border-bottom: 1px solid rgb(235, 235, 235); white-space: nowrap; overflow: hidden; text-overflow: ellipsis; list-style: none; }
        nav li.active { background: rgb(233, 233, 233); }
        nav a { color: black; text-decoration: none; }
        .content { flex: 1; }
    </style>
)";

// A link's parent is its list item and the parent above that is the list, so each handler clears
// "active" from all items before setting it on one. The message handler covers moves that did not
// start with a click in this list. It compares the posted address with link.href, which the
// browser gives as a full address, so the sender has to post its full address too.
constexpr std::string_view kNavScript = R"(    document.querySelectorAll('nav a').forEach(function (link) {
        link.addEventListener('click', function () {
            Array.from(link.parentElement.parentElement.children).forEach(function (item) { item.classList.remove('active'); });
            link.parentElement.classList.add('active');
        });
    });
    window.addEventListener('message', function (event) {
        document.querySelectorAll('nav a').forEach(function (link) {
            if (link.href === event.data) {
                Array.from(link.parentElement.parentElement.children).forEach(function (item) { item.classList.remove('active'); });
                link.parentElement.classList.add('active');
            }
        });
    });
)";

// Leaves the list, the nav element and the body open; the caller adds the items and must close all
// of them. The meta element is written only when there are lost pages, which the notebook does not
// pass.
void nav_prologue(std::string& out, const std::string& name, const std::vector<std::size_t>& lost_pages = {}) {
  out += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n    <meta charset=\"UTF-8\">\n";
  if (!lost_pages.empty()) {
    std::string places;
    // The places are joined by single spaces: 2 and 5 give "2 5".
    for (std::size_t place : lost_pages) {
      if (!places.empty()) places += ' ';
      places += std::to_string(place);
    }
    out += fmt::format("    <meta name=\"{}\" content=\"{}\"/>\n", kLostPagesMeta, places);
  }
  out += "    <title>";
  out += markup_escape(name);
  out += "</title>\n";
  out += kNavStyle;
  out += "</head>\n<body>\n\n<nav>\n    <ul>\n";
}

}  // namespace

// Works byte by byte. All five characters are ASCII, so the bytes of a longer UTF-8 character pass
// through unchanged. Both quotes are covered because callers also put the result inside
// attributes.
std::string markup_escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&#38;"; break;
      case '<': out += "&#60;"; break;
      case '>': out += "&#62;"; break;
      case '"': out += "&#34;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

// The bytes are taken as unsigned so that c >> 4 stays within 0 to 15 for non-ASCII text as well.
// The two bytes C3 A9 become "%C3%A9", and "a b.html" becomes "a%20b%2Ehtml". The slash is kept
// because it separates folders in the link.
std::string link_encode(std::string_view text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// The id and title are escaped here, but the body and the selectors go in as they are, so the
// caller must pass finished markup and valid CSS.
std::string render_page_template(const std::string& page_id, const std::string& title, std::int64_t created,
                                 std::int64_t updated, const std::string& body,
                                 const std::map<std::string, StyleMap>& css_rules) {
  std::string out;
  out.reserve(body.size() + 4096);
  out += "<!DOCTYPE html>\n<html>\n<head>\n    <meta charset=\"UTF-8\">\n";
  out += fmt::format("    <meta name=\"X-Original-Page-Id\" content=\"{}\"/>\n", html_escape(page_id));
  out += fmt::format("    <meta name=\"X-Created-Time\" content=\"{}\"/>\n", created);
  out += fmt::format("    <meta name=\"X-Updated-Time\" content=\"{}\"/>\n", updated);
  out += fmt::format("    <title>{}</title>\n", html_escape(title));
  out += "    <style>\n";
  out += kDefaultCss;
  out += '\n';
  // The map yields its rules sorted by selector, so the order does not depend on when a rule was
  // added.
  for (const auto& [selector, style] : css_rules) {
    out += selector;
    out += " { ";
    out += style_declarations(style);
    out += " }\n";
  }
  out += "    </style>\n</head>\n<body>\n\n";
  out += body;
  // Runs only inside a frame. The address it posts is what kNavScript in the section file compares
  // with its links.
  out +=
      "\n\n<script>if (window.parent !== window) { window.parent.postMessage(window.location.href, '*'); }</script>\n";
  out += "</body>\n</html>\n";
  return out;
}

std::string render_section_template(const std::string& name, const std::vector<NavEntry>& entries,
                                    const std::vector<std::size_t>& lost_pages) {
  std::string out;
  nav_prologue(out, name, lost_pages);
  // The level becomes a class on the link. Only l2 to l5 have an indent in the style below, so
  // level 1 or 6 is shown without one.
  for (const auto& entry : entries) {
    std::string title = markup_escape(entry.title);
    out += fmt::format("        <li><a href=\"{}\" target=\"content\" class=\"l{}\" title=\"{}\">{}</a></li>\n",
                       link_encode(entry.href), entry.level, title, title);
  }
  out += "    </ul>\n</nav>\n";
  out += kSectionFrame;
  out +=
      "\n<style>\n    .l2 { padding-left: 10px; }\n    .l3 { padding-left: 20px; }\n"
      "    .l4 { padding-left: 30px; }\n    .l5 { padding-left: 40px; }\n</style>\n<script>\n";
  out += kNavScript;
  // The section file is itself framed by the notebook, so it reports its own address in the same
  // way as a page does.
  out += "    if (window.parent !== window) { window.parent.postMessage(window.location.href, '*'); }\n</script>\n";
  out += "\n</body>\n</html>\n";
  return out;
}

std::string render_notebook_template(const std::string& name, const std::vector<TocEntry>& entries) {
  std::string out;
  nav_prologue(out, name);
  for (const auto& entry : entries) {
    std::string escaped = markup_escape(entry.name);
    // A group is a plain label without a link; its href and colour are not used.
    if (entry.is_group) {
      out += fmt::format("<li class=\"group\" style=\"margin-left: {}rem;\">{}</li>", entry.level, escaped);
      continue;
    }
    std::string colour;
    // The inline colour replaces the transparent left border that the style at the end gives every
    // item, so an item without a colour keeps its text in line with the others.
    if (entry.colour)
      colour = fmt::format(" border-left-color: rgba({}, {}, {}, {});", entry.colour->red, entry.colour->green,
                           entry.colour->blue, float_text(entry.colour->alpha));
    out += fmt::format("    <li style=\"margin-left: {}rem;{}\">\n", entry.level, colour);
    // The href names the section folder, and render_section writes the section file beside it
    // under the same name, so "Work/Plan" links to "Work/Plan.html".
    out += fmt::format("        <a href=\"{}.html\" target=\"section\" title=\"{}\">{}</a>\n", link_encode(entry.href),
                       escaped, escaped);
    out += "    </li>\n";
  }
  out += "    </ul>\n</nav>\n";
  out += kNotebookFrame;
  // Uses the same selector as kNavStyle and stands later in the file, so its left padding replaces
  // the earlier one.
  out += "\n<style>\n    nav li { padding-left: 10px; border-left: 10px solid transparent; }\n</style>\n<script>\n";
  out += kNavScript;
  out += "</script>\n\n</body>\n</html>\n";
  return out;
}

}  // namespace tovrin::html
