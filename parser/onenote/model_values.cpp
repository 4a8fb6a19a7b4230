// The small helpers of the model's records: names, debug forms and readers over shared bytes.
#include <array>

#include <fmt/format.h>

#include "parser/log.h"
#include "parser/onenote/embedded_file.h"
#include "parser/onenote/image.h"
#include "parser/onenote/note_tag.h"
#include "parser/onenote/parse_context.h"
#include "parser/onenote/rich_text.h"

namespace tovrin::onenote {

namespace {

// Supplies the model's name lookups, its debug text, its byte readers and its warning path. Shape
// names are found by position, so this table must keep the order of NoteTagShape, while charsets
// are searched in a table of pairs that serves both directions. The opt helpers write optional
// values as Some(...) or None for paragraph_styling_debug. Warnings go through warn, which
// lose_page also uses, so each one reaches both the log and the context's list.
constexpr std::array<std::string_view, kNoteTagShapeCount> kShapeNames = {
    "NoIcon",
    "GreenCheckBox",
    "YellowCheckBox",
    "BlueCheckBox",
    "GreenStarCheckBox",
    "YellowStarCheckBox",
    "BlueStarCheckBox",
    "GreenExclamationCheckBox",
    "YellowExclamationCheckBox",
    "BlueExclamationCheckBox",
    "GreenRightArrowCheckBox",
    "YellowRightArrowCheckBox",
    "BlueRightArrowCheckBox",
    "YellowStar",
    "BlueFollowUpFlag",
    "QuestionMark",
    "BlueRightArrow",
    "HighPriority",
    "ContactInformation",
    "Meeting",
    "TimeSensitive",
    "LightBulb",
    "Pushpin",
    "Home",
    "CommentBubble",
    "SmilingFace",
    "AwardRibbon",
    "YellowKey",
    "BlueCheckBox1",
    "BlueCircle1",
    "BlueCheckBox2",
    "BlueCircle2",
    "BlueCheckBox3",
    "BlueCircle3",
    "BlueEightPointStar",
    "BlueCheckMark",
    "BlueCircle",
    "BlueDownArrow",
    "BlueLeftArrow",
    "BlueSolidTarget",
    "BlueStar",
    "BlueSun",
    "BlueTarget",
    "BlueTriangle",
    "BlueUmbrella",
    "BlueUpArrow",
    "BlueXWithDots",
    "BlueX",
    "GreenCheckBox1",
    "GreenCircle1",
    "GreenCheckBox2",
    "GreenCircle2",
    "GreenCheckBox3",
    "GreenCircle3",
    "GreenEightPointStar",
    "GreenCheckMark",
    "GreenCircle",
    "GreenDownArrow",
    "GreenLeftArrow",
    "GreenRightArrow",
    "GreenSolidArrow",
    "GreenStar",
    "GreenSun",
    "GreenTarget",
    "GreenTriangle",
    "GreenUmbrella",
    "GreenUpArrow",
    "GreenXWithDots",
    "GreenX",
    "YellowCheckBox1",
    "YellowCircle1",
    "YellowCheckBox2",
    "YellowCircle2",
    "YellowCheckBox3",
    "YellowCircle3",
    "YellowEightPointStar",
    "YellowCheckMark",
    "YellowCircle",
    "YellowDownArrow",
    "YellowLeftArrow",
    "YellowRightArrow",
    "YellowSolidTarget",
    "YellowSun",
    "YellowTarget",
    "YellowTriangle",
    "YellowUmbrella",
    "YellowUpArrow",
    "YellowXWithDots",
    "YellowX",
    "FollowUpTodayFlag",
    "FollowUpTomorrowFlag",
    "FollowUpThisWeekFlag",
    "FollowUpNextWeekFlag",
    "NoFollowUpDateFlag",
    "BluePersonCheckBox",
    "YellowPersonCheckBox",
    "GreenPersonCheckBox",
    "BlueFlagCheckBox",
    "RedFlagCheckBox",
    "GreenFlagCheckBox",
    "RedSquare",
    "YellowSquare",
    "BlueSquare",
    "GreenSquare",
    "OrangeSquare",
    "PinkSquare",
    "EMailMessage",
    "ClosedEnvelope",
    "OpenEnvelope",
    "MobilePhone",
    "TelephoneWithClock",
    "QuestionBalloon",
    "PaperClip",
    "FrowningFace",
    "InstantMessagingContactPerson",
    "PersonWithExclamationMark",
    "TwoPeople",
    "ReminderBell",
    "Contact",
    "RoseOnAStem",
    "CalendarDateWithClock",
    "MusicalNote",
    "MovieClip",
    "QuotationMark",
    "Globe",
    "HyperlinkGlobe",
    "Laptop",
    "Plane",
    "Car",
    "Binoculars",
    "PresentationSlide",
    "Padlock",
    "OpenBook",
    "NotebookWithClock",
    "BlankPaperWithLines",
    "Research",
    "Pen",
    "DollarSign",
    "CoinsWithAWindowBackdrop",
    "ScheduledTask",
    "LightningBolt",
    "Cloud",
    "Heart",
    "Sunflower",
};

// One charset with its printed name; the stored byte is the enum's own value, so it needs no
// field.
struct CharsetEntry {
  Charset charset;
  std::string_view name;
};
// The size is written out: with fewer entries than 19 the code still compiles, and the rest become
// zero-valued charsets with empty names.
constexpr std::array<CharsetEntry, 19> kCharsets = {{
    {Charset::Ansi, "Ansi"},       {Charset::Default, "Default"},   {Charset::Symbol, "Symbol"},
    {Charset::Mac, "Mac"},         {Charset::ShiftJis, "ShiftJis"}, {Charset::Hangul, "Hangul"},
    {Charset::Johab, "Johab"},     {Charset::Gb2312, "Gb2312"},     {Charset::ChineseBig5, "ChineseBig5"},
    {Charset::Greek, "Greek"},     {Charset::Turkish, "Turkish"},   {Charset::Vietnamese, "Vietnamese"},
    {Charset::Hebrew, "Hebrew"},   {Charset::Arabic, "Arabic"},     {Charset::Baltic, "Baltic"},
    {Charset::Russian, "Russian"}, {Charset::Thai, "Thai"},         {Charset::EastEurope, "EastEurope"},
    {Charset::Oem, "Oem"},
}};

// Works for types fmt can print itself, such as numbers: 12 gives Some(12). Enums with a name
// function are handled by the caller.
template <typename T>
std::string opt(const std::optional<T>& value) {
  return value ? fmt::format("Some({})", *value) : "None";
}
// The quotes keep an empty string, Some(""), apart from an absent one, None.
std::string opt_text(const std::optional<std::string>& value) {
  return value ? fmt::format("Some(\"{}\")", *value) : "None";
}
// The automatic colour is tested first, so its channel values are not printed as if they had been
// chosen.
std::string opt_color(const std::optional<ColorRef>& value) {
  if (!value) return "None";
  if (value->is_auto()) return "Some(Auto)";
  return fmt::format("Some(Manual {{ r: {}, g: {}, b: {} }})", value->r, value->g, value->b);
}

}  // namespace

// The enum can hold any 16-bit number, so the index is checked before the table is read: 144 gives
// "?", while 0 gives "NoIcon".
std::string_view note_tag_shape_name(NoteTagShape shape) {
  auto index = static_cast<std::size_t>(shape);
  return index < kShapeNames.size() ? kShapeNames[index] : "?";
}

// Empty for a byte that matches no listed charset, which leaves the caller to decide what an
// unknown value means.
std::optional<Charset> charset_from_byte(std::uint8_t value) {
  for (const auto& entry : kCharsets)
    if (static_cast<std::uint8_t>(entry.charset) == value) return entry.charset;
  return std::nullopt;
}

// Searches the same table by enum value; "?" is returned only for a charset that has no entry.
std::string_view charset_name(Charset charset) {
  for (const auto& entry : kCharsets)
    if (entry.charset == charset) return entry.name;
  return "?";
}

// One-line text of all the styling's printed fields. Charset and alignment are turned into names
// first, because opt would need them to be printable by fmt.
std::string paragraph_styling_debug(const ParagraphStyling& s) {
  std::string charset = s.charset ? fmt::format("Some({})", charset_name(*s.charset)) : "None";
  std::string alignment = s.paragraph_alignment
                              ? fmt::format("Some({})", parser::paragraph_alignment_name(*s.paragraph_alignment))
                              : "None";
  // Placeholders and arguments are paired by position. Swapping two flags would still compile and
  // print them under the wrong labels, so change both lists together. Doubled braces print as
  // single ones.
  return fmt::format(
      "ParagraphStyling {{ charset: {}, bold: {}, italic: {}, underline: {}, strikethrough: {}, superscript: {}, "
      "subscript: {}, font: {}, font_size: {}, font_color: {}, highlight: {}, next_style: {}, style_id: {}, "
      "paragraph_alignment: {}, paragraph_space_before: {}, paragraph_space_after: {}, "
      "paragraph_line_spacing_exact: {}, language_code: {}, math_formatting: {}, hyperlink: {}, "
      "hyperlink_protected: {}, hidden: {} }}",
      charset, s.bold, s.italic, s.underline, s.strikethrough, s.superscript, s.subscript, opt_text(s.font),
      opt(s.font_size), opt_color(s.font_color), opt_color(s.highlight), opt_text(s.next_style), opt_text(s.style_id),
      alignment, opt(s.paragraph_space_before), opt(s.paragraph_space_after), opt(s.paragraph_line_spacing_exact),
      opt(s.language_code), s.math_formatting, s.hyperlink, s.hyperlink_protected, s.hidden);
}

// Null only when the data is absent; a container without data holds an empty blob and goes to
// open_reader like any other.
std::unique_ptr<parser::ByteStream> image_data(const Image& image) {
  if (!image.data) return nullptr;
  return image.data->open_reader();
}

// The data here is not optional, so there is no absent case to test.
std::unique_ptr<parser::ByteStream> embedded_file_data(const EmbeddedFile& file) { return file.data.open_reader(); }

// Logs first, since the message is then moved into the warning. The warning is tagged with
// context.current_page as it stands now, so that must be up to date before the call.
void warn(ParseContext& context, std::string message) {
  parser::log_warning(message);
  parser::push_parse_warning(context.warnings, parser::ParseWarning{std::move(message), context.current_page});
}

// Counts the lost page as listed, which keeps the numbering of later pages right. Places start at
// 1: after two listed pages, a lost one is recorded as place 3.
void lose_page(ParseContext& context, std::string_view why) {
  std::size_t place = ++context.listed_pages;
  context.lost_pages.push_back(place);
  warn(context, fmt::format("page {} of the section cannot be read: {}", place, why));
}

}  // namespace tovrin::onenote
