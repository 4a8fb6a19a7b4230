// Arabic texts of what Tovrin hands to the desktop, and of the daily reminders summary.
import type { StringTable } from "./en";
import type { openerTextsEn } from "./openerTexts.en";

export const openerTextsAr: Pick<StringTable, keyof typeof openerTextsEn> = {
  openPicture: "فتح الصورة",
  pictureNotOpened: "تعذّر فتح الصورة",
  showNoteFile: "إظهار الملف في مجلده",
  showNoteFileOfOpenNote: "إظهار ملف هذه الملاحظة في مجلده",
  noteFileNotShown: "تعذّر إظهار ملف الملاحظة",
  helpMenu: "مساعدة",
  helpAbout: "حول توفرين",
  helpWebsite: "موقع توفرين",
  helpPrivacy: "سياسة الخصوصية",
  helpTerms: "شروط الاستخدام",
  helpFeedback: "إرسال ملاحظات…",
  helpPageNotOpened: "تعذّر فتح الصفحة",
  feedbackSubject: "ملاحظات على توفرين {{version}}",
  feedbackBody: "اكتب ملاحظاتك هنا.",
  feedbackAbout: "توفرين {{version}} على {{system}}",
  feedbackMemory: "ذاكرة {{gb}} غيغابايت",
  remindersDailySummary: "إظهار هذا الملخص عند حلول تذكيرات",
};
