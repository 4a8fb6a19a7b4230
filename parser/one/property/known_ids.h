/*
 * Keeps two lists as macros that take another macro, X, and apply it to each (name, value) pair.
 * This header expands them into enums and known_ids.cpp expands them into name tables, so one
 * added line updates the enum and the lookups together. The list macros stay defined after the
 * header because the .cpp file needs them. Inside a list, each line but the last must end in a
 * backslash, and a // comment would swallow the entries after it, since lines are joined before
 * comments are removed.
 */
#pragma once
// The object kinds (JCIDs) and property ids that the reader knows by name.
#include <cstdint>
#include <optional>
#include <string_view>

#include "parser/ids.h"

namespace tovrin::parser {

// The one list of known object kinds: the enum, the names and the lookup all come from it.
#define TOVRIN_KNOWN_JCIDS(X)                     \
  X(TocContainer, 0x00020001)                     \
  X(PageMetadata, 0x00020030)                     \
  X(SectionMetadata, 0x00020031)                  \
  X(InkDataNode, 0x0002003B)                      \
  X(RevisionMetadata, 0x00020044)                 \
  X(VersionHistoryMetadata, 0x00020046)           \
  X(InkStrokeNode, 0x00020047)                    \
  X(RecognizedTextRoot, 0x00020054)               \
  X(RecognizedTextLine, 0x00020055)               \
  X(RecognizedTextBlock, 0x00020056)              \
  X(RecognizedTextWord, 0x00020057)               \
  X(SectionNode, 0x00060007)                      \
  X(PageSeriesNode, 0x00060008)                   \
  X(PageNode, 0x0006000B)                         \
  X(OutlineNode, 0x0006000C)                      \
  X(OutlineElementNode, 0x0006000D)               \
  X(RichTextNode, 0x0006000E)                     \
  X(ImageNode, 0x00060011)                        \
  X(NumberListNode, 0x00060012)                   \
  X(InkContainer, 0x00060014)                     \
  X(OutlineGroup, 0x00060019)                     \
  X(TableNode, 0x00060022)                        \
  X(TableRowNode, 0x00060023)                     \
  X(TableCellNode, 0x00060024)                    \
  X(TitleNode, 0x0006002C)                        \
  X(EmbeddedFileNode, 0x00060035)                 \
  X(PageManifestNode, 0x00060037)                 \
  X(VersionHistoryContent, 0x0006003C)            \
  X(IFrameNode, 0x00060058)                       \
  X(EmbeddedFileContainer, 0x00080036)            \
  X(PictureContainer, 0x00080039)                 \
  X(XpsContainer, 0x0008003A)                     \
  X(AuthorContainer, 0x00120001)                  \
  X(NoteTagSharedDefinitionContainer, 0x00120043) \
  X(StrokePropertiesNode, 0x00120048)             \
  X(ParagraphStyleObject, 0x0012004D)

// The enumerators equal the raw 32-bit numbers, so known_jcid compares the whole value: 0x0006000B
// is PageNode, while 0x0002000B, with the same low half, is not known. Casting a raw number
// straight to this type compiles even when no enumerator has that value, so go through known_jcid
// to learn whether a kind is known. The enum is scoped because names such as PictureContainer and
// EmbeddedFileContainer also occur among the properties, with other values; as unscoped enums in
// one namespace the two would clash.
enum class KnownJcId : std::uint32_t {
// Turns an entry into one enumerator, so X(PageNode, 0x0006000B) becomes "PageNode = 0x0006000B,".
// The comma belongs to the macro because the list has no separators of its own, and an enum
// accepts the one left after the last entry. Any macro handed to the list must take the same two
// parameters, even if it ignores one, as the name table for object kinds does with the value. A
// third column would therefore mean changing every such macro.
#define TOVRIN_ENUM_MEMBER(name, value) name = value,
  // Two entries with the same name fail to compile here, but two with the same number do not: they
  // become two names for one value. The lookups in known_ids.cpp would then find the one listed
  // first, and known_jcid_name would return its name for both.
  TOVRIN_KNOWN_JCIDS(TOVRIN_ENUM_MEMBER)
#undef TOVRIN_ENUM_MEMBER
};

// The known kind equal to the raw JcId, if any.
std::optional<KnownJcId> known_jcid(JcId id);
// Gives the name exactly as the list spells it, so renaming an entry changes this text along with
// the enumerator. The view refers to a string literal and stays valid for the whole run, so
// callers may keep it without copying. A value outside the list gives an empty view, not an empty
// optional as in known_property_name; test it with empty(). To name a raw JcId, pass it through
// known_jcid first and handle the case where that finds nothing.
std::string_view known_jcid_name(KnownJcId id);

// The one list of known properties, each with its full 32-bit PropertyID (id and type bits): the
// enum, the names and the lookup all come from it.
#define TOVRIN_KNOWN_PROPERTY_IDS(X)                  \
  X(LayoutTightLayout, 0x08001C00)                    \
  X(PageWidth, 0x14001C01)                            \
  X(PageHeight, 0x14001C02)                           \
  X(OutlineElementChildLevel, 0x0C001C03)             \
  X(Bold, 0x08001C04)                                 \
  X(Italic, 0x08001C05)                               \
  X(Underline, 0x08001C06)                            \
  X(Strikethrough, 0x08001C07)                        \
  X(Superscript, 0x08001C08)                          \
  X(Subscript, 0x08001C09)                            \
  X(Font, 0x1C001C0A)                                 \
  X(FontSize, 0x10001C0B)                             \
  X(FontColor, 0x14001C0C)                            \
  X(Highlight, 0x14001C0D)                            \
  X(RgOutlineIndentDistance, 0x1C001C12)              \
  X(OffsetFromParentHoriz, 0x14001C14)                \
  X(OffsetFromParentVert, 0x14001C15)                 \
  X(NumberListFormat, 0x1C001C1A)                     \
  X(LayoutMaxWidth, 0x14001C1B)                       \
  X(LayoutMaxHeight, 0x14001C1C)                      \
  X(ContentChildNodes, 0x24001C1F)                    \
  X(ElementChildNodes, 0x24001C20)                    \
  X(RichEditTextUnicode, 0x1C001C22)                  \
  X(ListNodes, 0x24001C26)                            \
  X(EmbeddedInkSpaceWidth, 0x14001C27)                \
  X(EmbeddedInkSpaceHeight, 0x14001C28)               \
  X(NotebookManagementEntityGuid, 0x1C001C30)         \
  X(OutlineElementRtl, 0x08001C34)                    \
  X(LanguageId, 0x14001C3B)                           \
  X(LayoutAlignmentInParent, 0x14001C3E)              \
  X(PictureContainer, 0x20001C3F)                     \
  X(InkScalingX, 0x14001C46)                          \
  X(InkScalingY, 0x14001C47)                          \
  X(PageMarginTop, 0x14001C4C)                        \
  X(PageMarginBottom, 0x14001C4D)                     \
  X(PageMarginLeft, 0x14001C4E)                       \
  X(PageMarginRight, 0x14001C4F)                      \
  X(ListFont, 0x1C001C52)                             \
  X(TopologyCreationTimeStamp, 0x18001C65)            \
  X(LayoutAlignmentSelf, 0x14001C84)                  \
  X(IsTitleTime, 0x08001C87)                          \
  X(IsBoilerText, 0x08001C88)                         \
  X(PageSize, 0x14001C8B)                             \
  X(PortraitPage, 0x08001C8E)                         \
  X(EnforceOutlineStructure, 0x08001C91)              \
  X(EditRootRtl, 0x08001C92)                          \
  X(CannotBeSelected, 0x08001CB2)                     \
  X(IsTitleText, 0x08001CB4)                          \
  X(IsTitleDate, 0x08001CB5)                          \
  X(ListRestart, 0x14001CB7)                          \
  X(NotebookElementOrderingId, 0x14001CB9)            \
  X(IsLayoutSizeSetByUser, 0x08001CBD)                \
  X(SectionColor, 0x14001CBE)                         \
  X(ListSpacingMu, 0x14001CCB)                        \
  X(LayoutOutlineReservedWidth, 0x14001CDB)           \
  X(LayoutResolveChildCollisions, 0x08001CDC)         \
  X(IsReadOnly, 0x08001CDE)                           \
  X(LayoutMinimumOutlineWidth, 0x14001CEC)            \
  X(LayoutCollisionPriority, 0x14001CF1)              \
  X(CachedTitleString, 0x1C001CF3)                    \
  X(TocChildren, 0x24001CF6)                          \
  X(DescendantsCannotBeMoved, 0x08001CF9)             \
  X(LayoutTightAlignment, 0x08001CFF)                 \
  X(Charset, 0x0C001D01)                              \
  X(CreationTimeStamp, 0x14001D09)                    \
  X(Deletable, 0x08001D0C)                            \
  X(PageMarginOriginX, 0x14001D0F)                    \
  X(PageMarginOriginY, 0x14001D10)                    \
  X(IsBackground, 0x08001D13)                         \
  X(IRecordMedia, 0x14001D24)                         \
  X(CachedTitleStringFromPage, 0x1C001D3C)            \
  X(ColumnCount, 0x14001D58)                          \
  X(TableBordersVisible, 0x08001D5E)                  \
  X(StructureElementChildNodes, 0x24001D5F)           \
  X(ChildGraphSpaceElementNodes, 0x2C001D63)          \
  X(TableColumnWidths, 0x1C001D66)                    \
  X(FolderChildFilename, 0x1C001D6B)                  \
  X(Author, 0x1C001D75)                               \
  X(AuthorOriginal, 0x20001D78)                       \
  X(AuthorMostRecent, 0x20001D79)                     \
  X(LastModifiedTime, 0x14001D7A)                     \
  X(TableColumnsLocked, 0x1C001D7D)                   \
  X(SchemaRevisionInOrderToRead, 0x14001D82)          \
  X(FileNameCrc, 0x14001D93)                          \
  X(FileIdentityGuid, 0x1C001D94)                     \
  X(FileAncestorIdentityGuid, 0x1C001D95)             \
  X(IsConflictObjectForRender, 0x08001D96)            \
  X(FileLastCodeVersionThatWroteToIt, 0x14001D99)     \
  X(EmbeddedFileContainer, 0x20001D9B)                \
  X(EmbeddedFileName, 0x1C001D9C)                     \
  X(SourceFilepath, 0x1C001D9D)                       \
  X(ConflictingUserName, 0x1C001D9E)                  \
  X(ImageFilename, 0x1C001DD7)                        \
  X(TextRunIndex, 0x1C001E12)                         \
  X(TextRunFormatting, 0x24001E13)                    \
  X(Hyperlink, 0x08001E14)                            \
  X(Hidden, 0x08001E16)                               \
  X(HyperlinkProtected, 0x08001E19)                   \
  X(EnableHistory, 0x08001E1E)                        \
  X(WzHyperlinkUrl, 0x1C001E20)                       \
  X(TextRunIsEmbeddedObject, 0x08001E22)              \
  X(ImageAltText, 0x1C001E58)                         \
  X(MathFormatting, 0x08003401)                       \
  X(InkStrokeProperties, 0x20003409)                  \
  X(InkDimensions, 0x1C00340A)                        \
  X(InkHeight, 0x1400340C)                            \
  X(InkWidth, 0x1400340D)                             \
  X(InkAntialised, 0x8000340E)                        \
  X(InkColor, 0x1400340F)                             \
  X(InkFitToCurve, 0x80003410)                        \
  X(InkPenTip, 0x0C003412)                            \
  X(InkRasterOperation, 0x0C003413)                   \
  X(InkTransparency, 0x0C003414)                      \
  X(InkData, 0x20003415)                              \
  X(InkStrokes, 0x24003416)                           \
  X(InkBoundingBox, 0x1C003418)                       \
  X(InkBias, 0x0C00341C)                              \
  X(PictureFileExtension, 0x24003424)                 \
  X(ParagraphStyle, 0x2000342C)                       \
  X(ParagraphSpaceBefore, 0x1400342E)                 \
  X(ParagraphSpaceAfter, 0x1400342F)                  \
  X(ParagraphLineSpacingExact, 0x14003430)            \
  X(MetaDataObjectsAboveGraphSpace, 0x24003442)       \
  X(MathInlineObjectType, 0x1400344F)                 \
  X(MathInlineObjectCount, 0x14003450)                \
  X(MathInlineObjectCol, 0x0C003451)                  \
  X(MathInlineObjectAlign, 0x0C003452)                \
  X(MathInlineObjectChar, 0x10003453)                 \
  X(MathInlineObjectChar1, 0x10003454)                \
  X(MathInlineObjectChar2, 0x10003455)                \
  X(EmbeddedObjectType, 0x14003457)                   \
  X(TextRunDataObject, 0x24003458)                    \
  X(ParagraphStyleId, 0x1C00345A)                     \
  X(HasVersionPages, 0x08003462)                      \
  X(ActionItemType, 0x10003463)                       \
  X(NoteTagShape, 0x10003464)                         \
  X(NoteTagHighlightColor, 0x14003465)                \
  X(NoteTagTextColor, 0x14003466)                     \
  X(NoteTagPropertyStatus, 0x14003467)                \
  X(NoteTagLabel, 0x1C003468)                         \
  X(TaskTagDueDat, 0x1400346B)                        \
  X(NoteTagCreated, 0x1400346E)                       \
  X(NoteTagCompleted, 0x1400346F)                     \
  X(ActionItemStatus, 0x10003470)                     \
  X(ActionItemSchemaVersion, 0x0C003473)              \
  X(ParagraphAlignment, 0x0C003477)                   \
  X(VersionHistoryGraphSpaceContextNodes, 0x3400347B) \
  X(DisplayedPageNumber, 0x14003480)                  \
  X(NoteTagDefinitionOid, 0x20003488)                 \
  X(NoteTags, 0x40003489)                             \
  X(NextStyle, 0x1C00348A)                            \
  X(SchemaRevisionInOrderToWrite, 0x1400348B)         \
  X(TextExtendedAscii, 0x1C003498)                    \
  X(TextRunData, 0x40003499)                          \
  X(SectionDisplayName, 0x1C00349B)                   \
  X(EmbeddedInkStartX, 0x1400349E)                    \
  X(EmbeddedInkStartY, 0x1400349F)                    \
  X(EmbeddedInkWidth, 0x140034A0)                     \
  X(EmbeddedInkHeight, 0x140034A1)                    \
  X(EmbeddedInkOffsetHoriz, 0x140034A2)               \
  X(EmbeddedInkOffsetVert, 0x140034A3)                \
  X(WebPictureContainer14, 0x200034C8)                \
  X(ImageUploadState, 0x140034CB)                     \
  X(PictureWidth, 0x140034CD)                         \
  X(PictureHeight, 0x140034CE)                        \
  X(PageRecognizedTextContainer, 0x200035D7)          \
  X(RecognizedTextChildNodes, 0x240035D9)             \
  X(RecognizedText, 0x1C0035DA)                       \
  X(RecognizedTextLanguageId, 0x100035DC)             \
  X(ImageEmbedType, 0x140035F2)                       \
  X(ImageEmbeddedUrl, 0x1C0035F3)                     \
  X(BodyTextAlignment, 0x0C001C13)                    \
  X(CellBackgroundColor, 0x14001E26)                  \
  X(InkIgnorePressure, 0x08003411)                    \
  X(InkPath, 0x1C00340B)                              \
  X(IsConflictObjectForSelection, 0x08001DDB)         \
  X(IsConflictPage, 0x08001D7C)                       \
  X(IsDeletedGraphSpaceContent, 0x08001DE9)           \
  X(LastModifiedTimeStamp, 0x18001D77)                \
  X(ListMsaaIndex, 0x10001D0E)                        \
  X(NoteTag, 0x44000811)                              \
  X(NoteTagStates, 0x04003489)                        \
  X(PageLevel, 0x14001DFF)                            \
  X(ReadingOrderRtl, 0x08003476)                      \
  X(RecognizedTextStrokeReferences, 0x1C0035DF)       \
  X(RichEditTextLangId, 0x10001CFE)                   \
  X(RowCount, 0x14001D57)                             \
  X(UnderlineType, 0x0C001E15)

// Each value is a full PropertyID: the low 26 bits are the id and the upper six the type bits.
// PageWidth, 0x14001C01, splits into id 0x1C01 and type bits 5. Comparing enumerators therefore
// compares both parts, whereas known_property_name looks at the id alone. NoteTags (0x40003489)
// and NoteTagStates (0x04003489) are thus different enumerators with one shared id, and swapping
// their order in the list would change the name found for it. The underlying type has to be
// unsigned, because values such as InkFitToCurve, 0x80003410, do not fit a signed 32-bit integer.
enum class KnownPropertyId : std::uint32_t {
// Reuses the macro name from the enum above, which is possible because that one was undefined
// straight after its use; without the #undef, a different definition under the same name would be
// an error. The #undef below likewise keeps this helper from reaching the files that include the
// header.
#define TOVRIN_ENUM_MEMBER(name, value) name = value,
  // List order has no effect on the values, since each entry states its own number, and the
  // entries are not sorted by number throughout. It matters only to the search in known_ids.cpp,
  // so a new entry can go anywhere unless it shares its low 26 bits with another.
  TOVRIN_KNOWN_PROPERTY_IDS(TOVRIN_ENUM_MEMBER)
#undef TOVRIN_ENUM_MEMBER
};

// The name of the known property whose 26-bit id equals that of `property_id`, if any; where two
// share an id (NoteTags and NoteTagStates), the one listed first.
std::optional<std::string_view> known_property_name(std::uint32_t property_id);
// Returns the whole 32-bit number with its type bits, so Bold gives 0x08001C04 and not 0x1C04.
// Compare it with a complete raw PropertyID; against a number already masked to 26 bits it would
// not match, as the type bits of the listed properties are not zero. Feeding the result to
// known_property_name does not always lead back to the same entry: NoteTagStates comes back as
// "NoteTags". Being constexpr, it can also serve in case labels and other constant expressions.
inline constexpr std::uint32_t property_id(KnownPropertyId id) { return static_cast<std::uint32_t>(id); }

}  // namespace tovrin::parser
