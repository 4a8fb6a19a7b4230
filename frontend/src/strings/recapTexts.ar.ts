// Arabic texts of the recaps of where the user left off: the resume card's recap and the daily recap.
import type { StringTable } from "./en";
import type { recapTextsEn } from "./recapTexts.en";

export const recapTextsAr: Pick<StringTable, keyof typeof recapTextsEn> = {
  recapAsk: "لخّص التغييرات",
  recapTitle: "ما الذي تغيّر في «{{title}}»",
  recapWorking: "جارٍ قراءة ما تغيّر…",
  recapNothingChanged: "لم يتغيّر شيء منذ نقطة البداية.",
  recapNoteMissing: "لم تعد هذه الملاحظة في مكتبتك.",
  recapFrom: "من هذه الأسطر",
  recapLine: "السطر {{line}}",
  recapAdded: "أُضيف",
  recapChanged: "تغيّر",
  recapRemoved: "حُذف",
  recapKept: "كما هو",
  recapPartial: "لُخّص أول {{shown}} من {{total}} سطرًا متغيّرًا فقط.",
  recapNotKept: "تعذّر حفظ هذا الملخص.",
  recapRetry: "أعد المحاولة",
  recapClose: "أغلق الملخص",
  dailyTitle: "أمس في ملاحظاتك",
  dailyRead: "اقرأ الملخص",
  dailyDismiss: "تجاهل",
  dailyOffer:
    "يمكن لـ Tovrin تلخيص الملاحظات التي حرّرتها أمس عند فتح الصفحة الرئيسية، باستخدام خدمة الذكاء الاصطناعي لديك.",
  dailyAccept: "لخّص الأمس كل يوم",
  dailyDecline: "لا، شكرًا",
  dailySetting: "لخّص ملاحظات الأمس عند فتح الصفحة الرئيسية (يستخدم خدمة الذكاء الاصطناعي)",
};
