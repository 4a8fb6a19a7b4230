// Arabic texts of voice typing into the chat input.
import type { StringTable } from "./en";
import type { voiceTypingTextsEn } from "./voiceTypingTexts.en";

export const voiceTypingTextsAr: Pick<StringTable, keyof typeof voiceTypingTextsEn> = {
  voiceTypingStart: "الكتابة الصوتية",
  voiceTypingStop: "إيقاف الكتابة الصوتية",
  voiceTypingNoMicrophone: "لم يُعثر على ميكروفون. صِل ميكروفونًا ثم حاول مجددًا.",
  voiceTypingNoModel: "نموذج التعرّف على الكلام غير مثبّت. ثبّت الحزمة {{package}} ثم حاول مجددًا.",
  voiceTypingEnglishOnly: "الكتابة الصوتية تستمع إلى الإنجليزية فقط.",
  voiceTypingFailed: "توقفت الكتابة الصوتية على نحو غير متوقع. يبقى ما كُتب حتى الآن في المربع.",
  voiceTypingCouldNotStart: "تعذّر بدء الكتابة الصوتية: {{reason}}",
};
