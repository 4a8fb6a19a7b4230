// Arabic texts of the search of all notes and of the quick notes' filter.
import type { searchTextsEn } from "./searchTexts.en";

type Texts = {
  [K in keyof typeof searchTextsEn]: (typeof searchTextsEn)[K] extends string
    ? string
    : Partial<Record<Intl.LDMLPluralRule, string>>;
};

export const searchTextsAr: Texts = {
  searchTitle: "البحث في كل الملاحظات",
  searchPlaceholder: "ابحث في العناوين والنصوص…",
  searchScope: "البحث في",
  searchScopeAll: "كل الملاحظات",
  searchScopeSection: "هذا القسم",
  searchNoSection: "اختر قسمًا في المستكشف للبحث فيه وحده.",
  searchResultCount: {
    zero: "لا ملاحظات",
    one: "ملاحظة واحدة",
    two: "ملاحظتان",
    few: "{{count}} ملاحظات",
    many: "{{count}} ملاحظة",
    other: "{{count}} ملاحظة",
  },
  searchNoResults: "لا توجد ملاحظة تحوي هذه الكلمات",
  searchFailed: "تعذّر البحث في ملاحظاتك. حاول مرة أخرى.",
  searchReading: "جارٍ قراءة ملاحظاتك…",
  searchRecent: "عمليات البحث الأخيرة",
  searchQuickPlaceholder: "تصفية الملاحظات السريعة",
  searchQuickNone: "لا توجد ملاحظة سريعة تحوي هذه الكلمات",
};
