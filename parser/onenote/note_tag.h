#pragma once
// Note tags: the small markers (check boxes, stars, flags...) in front of a paragraph, table,
// picture or attached file, with their shared definitions.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "parser/one/property_set/node_values.h"

namespace tovrin::onenote {

// The 144 icons; the stored number is the position in this list.
enum class NoteTagShape : std::uint16_t {
  NoIcon,
  GreenCheckBox,
  YellowCheckBox,
  BlueCheckBox,
  GreenStarCheckBox,
  YellowStarCheckBox,
  BlueStarCheckBox,
  GreenExclamationCheckBox,
  YellowExclamationCheckBox,
  BlueExclamationCheckBox,
  GreenRightArrowCheckBox,
  YellowRightArrowCheckBox,
  BlueRightArrowCheckBox,
  YellowStar,
  BlueFollowUpFlag,
  QuestionMark,
  BlueRightArrow,
  HighPriority,
  ContactInformation,
  Meeting,
  TimeSensitive,
  LightBulb,
  Pushpin,
  Home,
  CommentBubble,
  SmilingFace,
  AwardRibbon,
  YellowKey,
  BlueCheckBox1,
  BlueCircle1,
  BlueCheckBox2,
  BlueCircle2,
  BlueCheckBox3,
  BlueCircle3,
  BlueEightPointStar,
  BlueCheckMark,
  BlueCircle,
  BlueDownArrow,
  BlueLeftArrow,
  BlueSolidTarget,
  BlueStar,
  BlueSun,
  BlueTarget,
  BlueTriangle,
  BlueUmbrella,
  BlueUpArrow,
  BlueXWithDots,
  BlueX,
  GreenCheckBox1,
  GreenCircle1,
  GreenCheckBox2,
  GreenCircle2,
  GreenCheckBox3,
  GreenCircle3,
  GreenEightPointStar,
  GreenCheckMark,
  GreenCircle,
  GreenDownArrow,
  GreenLeftArrow,
  GreenRightArrow,
  GreenSolidArrow,
  GreenStar,
  GreenSun,
  GreenTarget,
  GreenTriangle,
  GreenUmbrella,
  GreenUpArrow,
  GreenXWithDots,
  GreenX,
  YellowCheckBox1,
  YellowCircle1,
  YellowCheckBox2,
  YellowCircle2,
  YellowCheckBox3,
  YellowCircle3,
  YellowEightPointStar,
  YellowCheckMark,
  YellowCircle,
  YellowDownArrow,
  YellowLeftArrow,
  YellowRightArrow,
  YellowSolidTarget,
  YellowSun,
  YellowTarget,
  YellowTriangle,
  YellowUmbrella,
  YellowUpArrow,
  YellowXWithDots,
  YellowX,
  FollowUpTodayFlag,
  FollowUpTomorrowFlag,
  FollowUpThisWeekFlag,
  FollowUpNextWeekFlag,
  NoFollowUpDateFlag,
  BluePersonCheckBox,
  YellowPersonCheckBox,
  GreenPersonCheckBox,
  BlueFlagCheckBox,
  RedFlagCheckBox,
  GreenFlagCheckBox,
  RedSquare,
  YellowSquare,
  BlueSquare,
  GreenSquare,
  OrangeSquare,
  PinkSquare,
  EMailMessage,
  ClosedEnvelope,
  OpenEnvelope,
  MobilePhone,
  TelephoneWithClock,
  QuestionBalloon,
  PaperClip,
  FrowningFace,
  InstantMessagingContactPerson,
  PersonWithExclamationMark,
  TwoPeople,
  ReminderBell,
  Contact,
  RoseOnAStem,
  CalendarDateWithClock,
  MusicalNote,
  MovieClip,
  QuotationMark,
  Globe,
  HyperlinkGlobe,
  Laptop,
  Plane,
  Car,
  Binoculars,
  PresentationSlide,
  Padlock,
  OpenBook,
  NotebookWithClock,
  BlankPaperWithLines,
  Research,
  Pen,
  DollarSign,
  CoinsWithAWindowBackdrop,
  ScheduledTask,
  LightningBolt,
  Cloud,
  Heart,
  Sunflower,
};
inline constexpr std::uint16_t kNoteTagShapeCount = 144;
// The shape's name, also its diagnostic text ("GreenCheckBox").
std::string_view note_tag_shape_name(NoteTagShape shape);

struct NoteTagPropertyStatus {
  bool has_label = false;
  bool has_font_color = false;
  bool has_highlight_color = false;
  bool has_icon = false;
  bool due_today = false;
  bool due_tomorrow = false;
  bool due_this_week = false;
  bool due_next_week = false;
  bool due_later = false;
  bool due_custom = false;
  bool operator==(const NoteTagPropertyStatus&) const = default;
};

// The task kind of a tag, with the stored value kept beside it.
struct ActionItemType {
  enum class Kind : std::uint8_t {
    Numbered,
    DueToday,
    DueTomorrow,
    DueThisWeek,
    DueNextWeek,
    NoDueDate,
    CustomDueDate,
    Unknown
  };
  Kind kind = Kind::Numbered;
  std::uint16_t value = 0;
  // 0 for a numbered item, 1 to 6 for the due kinds, 7 for an unknown one.
  std::uint16_t code() const { return static_cast<std::uint16_t>(kind); }
  bool operator==(const ActionItemType&) const = default;
};

struct ActionItemStatus {
  bool completed = false;
  bool disabled = false;
  bool task_tag = false;
  bool operator==(const ActionItemStatus&) const = default;
};

// A shared definition: label, icon and colours of a tag.
struct NoteTagDefinition {
  std::string label;
  NoteTagPropertyStatus status;
  NoteTagShape shape = NoteTagShape::NoIcon;
  std::optional<parser::ColorRef> highlight_color;
  std::optional<parser::ColorRef> text_color;
  ActionItemType action_item_type;
  bool operator==(const NoteTagDefinition&) const = default;
};

// One tag set on one object.
struct NoteTag {
  std::optional<NoteTagDefinition> definition;
  // The stored completion time, unconverted.
  std::optional<std::uint32_t> completed;
  ActionItemStatus status;
  bool operator==(const NoteTag&) const = default;
};

}  // namespace tovrin::onenote
