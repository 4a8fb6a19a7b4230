// Arabic texts of the command palette, go to line, line numbers, word marks, drafts and the other
// actions the shortcut catalogue names.
import type { catalogueTextsEn } from "./catalogueTexts.en";

type Texts = {
  [K in keyof typeof catalogueTextsEn]: (typeof catalogueTextsEn)[K] extends string
    ? string
    : Partial<Record<Intl.LDMLPluralRule, string>>;
};

export const catalogueTextsAr: Texts = {
  paletteTitle: "لوحة الأوامر",
  palettePlaceholder: "اكتب إجراءً أو عنوان ملاحظة…",
  paletteNothing: "لا إجراء ولا ملاحظة يطابقان",
  paletteNotHere: "«{{action}}» لا ينطبق هنا. افتح ملاحظة أولاً.",
  paletteNothingToReuse: "لم يُستخدم أي إجراء من اللوحة بعد",
  goToLineTitle: "الانتقال إلى سطر",
  goToLineLabel: {
    one: "رقم السطر (في هذه الملاحظة سطر واحد)",
    two: "رقم السطر، 1 أو 2",
    few: "رقم السطر، من 1 إلى {{count}}",
    many: "رقم السطر، من 1 إلى {{count}}",
    other: "رقم السطر، من 1 إلى {{count}}",
  },
  goToLineGo: "انتقال",
  goToLineOutside: {
    one: "في هذه الملاحظة سطر واحد فقط.",
    two: "اكتب 1 أو 2.",
    few: "اكتب رقم سطر من 1 إلى {{count}}.",
    many: "اكتب رقم سطر من 1 إلى {{count}}.",
    other: "اكتب رقم سطر من 1 إلى {{count}}.",
  },
  markTitle: "تمييز كلمات",
  markWords: "الكلمات المراد تمييزها",
  markCase: "مطابقة حالة الأحرف",
  markWholeWord: "كلمة كاملة",
  markRegex: "نمط",
  markColour: "اللون",
  markNoColour: "بلا لون",
  markPaint: "التلوين",
  markHighlight: "تظليل",
  markTextColour: "لون النص",
  markUnderline: "تسطير",
  markStrike: "يتوسطه خط",
  markAdd: "تمييز",
  markList: "تمييزات هذه الملاحظة",
  markNone: "لا كلمات مميّزة في هذه الملاحظة بعد.",
  markRemove: "إيقاف تمييز «{{words}}»",
  markRemoveShort: "إزالة",
  markClearAll: "إزالة الكل",
  markBadPattern: "تعذّرت قراءة هذا النمط. تحقّق من أقواسه ورموزه.",
  markTooMany: "تحتفظ الملاحظة بخمسين تمييزًا على الأكثر. أزل واحدًا أولًا.",
  quickMarkAdded: "«{{word}}» مميّزة في كل مواضعها في هذه الملاحظة",
  quickMarkRemoved: "لم تعد «{{word}}» مميّزة",
  quickMarkNoWord: "ضع المؤشر على كلمة لتمييزها",
  quickTabAll: "الكل",
  quickTabDrafts: {
    zero: "المسودات ({{count}})",
    one: "المسودات ({{count}})",
    two: "المسودات ({{count}})",
    few: "المسودات ({{count}})",
    many: "المسودات ({{count}})",
    other: "المسودات ({{count}})",
  },
  quickTabArchived: {
    zero: "المؤرشفة ({{count}})",
    one: "المؤرشفة ({{count}})",
    two: "المؤرشفة ({{count}})",
    few: "المؤرشفة ({{count}})",
    many: "المؤرشفة ({{count}})",
    other: "المؤرشفة ({{count}})",
  },
  quickDraft: "مسودة",
  quickDraftsEmpty: "لا مسودات: كل الملاحظات السريعة منتهية.",
  quickFinish: "إنهاء",
  quickBackToDrafts: "إعادة إلى المسودات",
  quickDuplicate: "نسخ",
  quickArchive: "أرشفة",
  quickRestore: "استعادة",
  quickDeleteForGood: "حذف",
  quickArchivedAt: "أُرشفت {{date}}",
  quickArchiveEmpty: "لا ملاحظات سريعة مؤرشفة.",
  quickArchiveHint: "تحتفظ الملاحظات السريعة المؤرشفة بنصها. استعد واحدة لقراءتها أو تعديلها من جديد.",
};
