// What changed in each version, as the "What's new" dialog shows it after an update.
import type { Language } from "../../strings";

const CHANGELOG: Record<string, Partial<Record<Language, string[]>>> = {
  "0.1.2": {
    en: [
      "Notebooks, sections and notes, kept as files in your notes folder.",
      "Version history with a line comparison; restore any version.",
      "Find and replace, a split editor and focus mode.",
      "Settings and keyboard shortcut profiles that travel as files.",
      "English and Arabic, with the whole window right to left in Arabic.",
    ],
    ar: [
      "دفاتر وأقسام وملاحظات، محفوظة كملفات في مجلد ملاحظاتك.",
      "سجل النسخ مع مقارنة الأسطر؛ استعد أي نسخة.",
      "بحث واستبدال، ومحرر مقسوم، ووضع التركيز.",
      "إعدادات وملفات اختصارات تنتقل كملفات.",
      "العربية والإنجليزية، والنافذة كلها من اليمين إلى اليسار بالعربية.",
    ],
  },
};

// The notes of a version in the language, else in English.
export function notesFor(version: string, language: Language): string[] | null {
  const entry = CHANGELOG[version];
  return entry?.[language] ?? entry?.en ?? null;
}
