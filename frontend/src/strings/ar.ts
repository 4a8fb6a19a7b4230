import type { StringKey } from "./en";

// Arabic texts of the page, one for every English key.
export const ar: Record<StringKey, string> = {
  "app.name": "Tovrin",

  "notice.moveFailed.title": "تبقى ملاحظاتك في Documents/Vestimor حاليًا",
  "notice.moveFailed.text":
    "لم يتمكن Tovrin من إعادة تسمية Documents/Vestimor إلى Documents/Tovrin، وغالبًا لأن ملفًا فيه مفتوح في برنامج آخر. أغلقه ثم أعد تشغيل Tovrin للمحاولة مرة أخرى.",
  "notice.slowSave.title": "الحفظ يستغرق وقتًا أطول من المعتاد",
  "notice.slowSave.text": "لم ينتهِ حفظ «{{title}}» بعد. نصك محفوظ بأمان في Tovrin في هذه الأثناء.",
  "notice.saveFailed.title": "تعذّر حفظ ملاحظة",
  "notice.saveFailed.text":
    "تعذّر حفظ «{{title}}» على القرص ({{error}}). نصك محفوظ بأمان في Tovrin وسيُعاد في المرة القادمة التي يبدأ فيها. انسخ أي شيء مهم الآن.",
  "notice.quota.title": "امتلأت مساحة التخزين",
  "notice.quota.text": "لم تُحفظ الحالة لهذا التحديث",
  "notice.libraryRestored.title": "استُعيدت دفاترك",
  "notice.libraryRestored.text":
    "كان تخزين Tovrin الخاص فارغًا، فأعاد بناء {{notebooks}} دفاتر و{{count}} ملاحظات من library.json في مجلد Tovrin.",
  "notice.sharedFiles.title": "صار لكل ملاحظة ملفها الخاص",
  "notice.sharedFiles.text":
    "كان لهذه الملاحظات العنوان والمجلد واليوم نفسه، فحُفظت في ملف واحد: {{titles}}. صار لكل منها ملفها الآن. إن ظهر في إحداها نص غيرها فافتح سجل إصداراتها.",
  "notice.reconnected.title": "أُعيد ربط الملاحظات",
  "notice.reconnected.one": "ملاحظة نُقلت إلى مجلد آخر تركت نصها في المجلد القديم. وجده Tovrin وأعاده.",
  "notice.reconnected.many": "{{count}} ملاحظات نُقلت إلى مجلد آخر تركت نصها في المجلد القديم. وجده Tovrin وأعاده.",
  "notice.journalRestored.title": "استُعيد نص غير محفوظ",
  "notice.journalRestored.text": "أُعيد نص لم يصل إلى القرص في {{count}} ملاحظات.",
  "notice.voiceTyping": "اضغط Win+H لبدء الكتابة الصوتية في Windows.",

  "settings.exported.title": "صُدّرت الإعدادات",
  "settings.exported.text": "استورد هذا الملف على أي حاسوب من الإعدادات ◂ النسخ الاحتياطية.",
  "settings.exportFailed.title": "تعذّر تصدير الإعدادات",
  "settings.importFailed.title": "تعذّر استيراد الإعدادات",
  "settings.importNotSettings":
    "هذا الملف ليس ملف إعدادات Tovrin. اختر ملفًا صُنع بأمر التصدير…، باسم مثل «Tovrin settings 2026-10-19.json».",
  "settings.replace.title": "استبدال إعداداتك؟",
  "settings.replace.text":
    "سيستخدم Tovrin إعدادات هذا الملف ثم يعيد التحميل. تبقى ملاحظاتك واختصاراتك الحالية، وتُضاف اختصارات الملف ملفاتِ تعريف إضافية.",
  "settings.replace.confirm": "استبدال وإعادة التحميل",
  "settings.group.title": "حفظ الإعدادات وتصديرها واستيرادها",
  "settings.fileFilter": "إعدادات Tovrin",
  "settings.fileName": "Tovrin settings {{date}}.json",

  "keymap.exportTitle": "تصدير ملف تعريف الاختصارات",
  "keymap.fileFilter": "ملف تعريف اختصارات Tovrin",
  "keymap.exported": "صُدّر «{{name}}» إلى {{path}}.",
  "keymap.exportFailed": "فشل التصدير: تعذّر إنشاء ملف التعريف.",
  "keymap.imported": "استُورد «{{name}}».",
  "keymap.importNotJson": "فشل الاستيراد: الملف المختار ليس JSON صالحًا.",
  "keymap.importInvalid": "فشل الاستيراد: لا يحتوي هذا الملف على ملف تعريف اختصارات Tovrin صالح.",
  "keymap.clash": "هذه المفاتيح مستخدمة لـ«{{action}}».",

  "backups.title": "النسخ الاحتياطية اليومية",
  "backups.folder":
    "يحتفظ Tovrin بنسخة من ملاحظاتك لآخر 7 أيام في {{folder}}، فلا يضيع شيء إذا حُذف مجلد Tovrin في المستندات.",
  "backups.last": "آخر نسخة: {{date}}، {{count}} ملاحظة",
  "backups.none": "لا توجد نسخة بعد. تُصنع الأولى بعد بدء Tovrin بقليل.",
  "backups.openFolder": "فتح المجلد",
  "backups.backUpNow": "انسخ الآن",
  "backups.restoreMissing": "استعادة الملاحظات المفقودة",
  "backups.saved.title": "نُسخت الملاحظات",
  "backups.saved.text": "نسخة اليوم من {{count}} ملاحظة محدّثة.",
  "backups.skipped.title": "لا شيء لنسخه",
  "backups.skipped.text": "مجلد Tovrin في المستندات مفقود أو بلا ملاحظات، فبقيت النسخ السابقة كما هي.",
  "backups.failed.title": "فشل النسخ الاحتياطي",
  "backups.confirm.text": "ستُعاد هذه الملاحظات ({{count}}) من نسخة {{date}}. لا تُستبدل أي ملاحظة موجودة لديك.",
  "backups.confirm.other": "{{count}} ملاحظة مفقودة أخرى ليست في تلك النسخة، فتبقى مفقودة.",
  "backups.restored.title": "استُعيدت الملاحظات",
  "backups.restored.text": "أُعيدت {{count}} ملاحظة من النسخة الاحتياطية.",
  "backups.nothing.title": "لا شيء لاستعادته",
  "backups.nothing.missing": "{{count}} ملاحظة مفقودة، لكن أحدث نسخة لا تحتويها، فلم يتغير شيء.",
  "backups.nothing.none": "لم تكن هناك ملاحظات مفقودة، فلم يتغير شيء.",
  "backups.restoreFailed.title": "فشلت الاستعادة",

  "missing.title.one": "ملاحظة مفقودة",
  "missing.title.many": "{{count}} ملاحظة مفقودة",
  "missing.text.one":
    "لم يُعثر على نص ملاحظة واحدة في مجلد Tovrin ‏(Documents/Tovrin). يحدث هذا حين يُحذف المجلد أو بعض ملفاته أو يُنقل.",
  "missing.text.many":
    "لم يُعثر على نص {{count}} ملاحظة في مجلد Tovrin ‏(Documents/Tovrin). يحدث هذا حين يُحذف المجلد أو بعض ملفاته أو يُنقل.",
  "missing.available": "نسخة {{date}} فيها {{available}} منها. الاستعادة تعيد المفقود فقط ولا تستبدل أي ملاحظة.",
  "missing.notInBackup":
    "ليست في النسخة الاحتياطية أيضًا، فلا يمكن استعادتها. إن كانت مهمة فابحث عن ملفاتها في سلة المهملات. وإن لم تحتجها فاختر النقل إلى الأرشيف ولن تظهر هذه الرسالة.",
  "missing.noBackup":
    "لا توجد نسخة احتياطية بعد. ابحث عن مجلد Tovrin في سلة المهملات وأعده ثم أعد تشغيل Tovrin. وإن لم تحتج هذه الملاحظات فاختر النقل إلى الأرشيف ولن تظهر هذه الرسالة.",
  "missing.notNow": "ليس الآن",
  "missing.moveToArchive": "النقل إلى الأرشيف",
  "missing.ok": "حسنًا",
  "missing.archived.title": "نُقلت إلى الأرشيف",
  "missing.archived.one": "الملاحظة المفقودة في الأرشيف الآن. يمكنك استعادتها أو حذفها من هناك.",
  "missing.archived.many": "الملاحظات المفقودة ({{count}}) في الأرشيف الآن. يمكنك استعادتها أو حذفها من هناك.",

  "common.cancel": "إلغاء",
  "common.untitled": "بلا عنوان",
  "common.copySuffix": " (نسخة)",

  "library.gettingStarted.notebook": "البداية",
  "library.gettingStarted.section": "ابدأ هنا",
  "library.gettingStarted.note": "البداية مع Tovrin",
};
