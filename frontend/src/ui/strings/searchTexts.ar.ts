// Arabic texts of the search of all notes and of the quick notes' filter.
import type { searchTextsEn } from "./searchTexts.en";

type Texts = { [K in keyof typeof searchTextsEn]: (typeof searchTextsEn)[K] extends string ? string : Partial<Record<Intl.LDMLPluralRule, string>> };

export const searchTextsAr: Texts = {
  "search.title": "البحث في كل الملاحظات",
  "search.placeholder": "ابحث في العناوين والنصوص…",
  "search.scope": "البحث في",
  "search.scopeAll": "كل الملاحظات",
  "search.scopeSection": "هذا القسم",
  "search.noSection": "اختر قسمًا في المستكشف للبحث فيه وحده.",
  "search.resultCount": {
    zero: "لا ملاحظات",
    one: "ملاحظة واحدة",
    two: "ملاحظتان",
    few: "{{count}} ملاحظات",
    many: "{{count}} ملاحظة",
    other: "{{count}} ملاحظة",
  },
  "search.noResults": "لا توجد ملاحظة تحوي هذه الكلمات",
  "search.reading": "جارٍ قراءة ملاحظاتك…",
  "search.recent": "عمليات البحث الأخيرة",
  "search.quickPlaceholder": "تصفية الملاحظات السريعة",
  "search.quickNone": "لا توجد ملاحظة سريعة تحوي هذه الكلمات",
};
