// Arabic texts of copying sections and notebooks, emptying the archive, the notebook panel, Tasks
// templates and the guides.
import type { toolTextsEn } from "./toolTexts.en";

type Texts = {
  [K in keyof typeof toolTextsEn]: (typeof toolTextsEn)[K] extends string
    ? string
    : Partial<Record<Intl.LDMLPluralRule, string>>;
};

export const toolTextsAr: Texts = {
  copySection: "نسخ القسم",
  copyNotebook: "نسخ الدفتر",
  sectionCopied: "نُسخ باسم «{{name}}»",
  notebookCopied: "نُسخ باسم «{{name}}»",
  copyFailed: "تعذّر إنشاء النسخة: {{error}}",
  copyActiveSection: "نسخ القسم المفتوح",
  copyActiveNotebook: "نسخ الدفتر المفتوح",
  emptyArchive: "إفراغ الأرشيف",
  emptyArchiveTitle: "إفراغ الأرشيف؟",
  emptyArchiveBody: {
    one: "سيُحذف العنصر الموجود في الأرشيف مع ملفاته. لن تُمس ملاحظاتك الأخرى. لا يمكن التراجع عن ذلك.",
    two: "سيُحذف العنصران الموجودان في الأرشيف مع ملفاتهما. لن تُمس ملاحظاتك الأخرى. لا يمكن التراجع عن ذلك.",
    few: "ستُحذف عناصر الأرشيف الـ{{count}} مع ملفاتها. لن تُمس ملاحظاتك الأخرى. لا يمكن التراجع عن ذلك.",
    many: "ستُحذف عناصر الأرشيف الـ{{count}} مع ملفاتها. لن تُمس ملاحظاتك الأخرى. لا يمكن التراجع عن ذلك.",
    other: "ستُحذف عناصر الأرشيف الـ{{count}} مع ملفاتها. لن تُمس ملاحظاتك الأخرى. لا يمكن التراجع عن ذلك.",
  },
  emptyArchiveConfirm: "حذف الكل نهائياً",
  archiveEmptied: {
    one: "حُذف عنصر واحد من الأرشيف",
    two: "حُذف عنصران من الأرشيف",
    few: "حُذفت {{count}} عناصر من الأرشيف",
    many: "حُذف {{count}} عنصراً من الأرشيف",
    other: "حُذف {{count}} عنصراً من الأرشيف",
  },
  archiveAlreadyEmpty: "الأرشيف فارغ أصلاً.",
  notebookPanel: "الدفاتر",
  notebookPanelResize: "عدد صفوف قائمة الدفاتر",
  tasksSaveTemplate: "حفظ كقالب",
  tasksTemplateName: "اسم القالب",
  tasksTemplateCategory: "الفئة",
  tasksTemplateSaved: "حُفظ القالب «{{name}}»",
  tasksTemplateReplaced: "استُبدل القالب «{{name}}»",
  tasksTemplateFull: "لديك 200 قالب. احذف واحداً لتحفظ غيره.",
  tasksTemplateEmpty: "أضف مهمة أولاً: القائمة الفارغة لا تصنع قالباً.",
  insertTasksTemplate: "مهام من قالب…",
  tasksTemplatesTitle: "قوالب المهام",
  tasksTemplatesNone: "لا قوالب بعد. احفظ كتلة مهام كقالب بزر ☆ فيها.",
  tasksTemplateInsert: "إدراج",
  tasksTemplateDelete: "حذف القالب",
  tasksTemplateDeleted: "حُذف القالب «{{name}}»",
  tasksTemplateCount: {
    one: "مهمة واحدة",
    two: "مهمتان",
    few: "{{count}} مهام",
    many: "{{count}} مهمة",
    other: "{{count}} مهمة",
  },
  tasksTemplateNoNote: "افتح ملاحظة لتدرج فيها قالباً.",
  guideNext: "التالي",
  guideDone: "فهمت",
  guideStepOf: "{{step}} من {{total}}",
  guideClose: "إغلاق الدليل",
  guideNotHere: "تعذّر بدء هذا الدليل هنا.",
  guideNewNoteTitle: "اكتب ملاحظة جديدة",
  guideNewNoteBody: "يضيف هذا الزر ملاحظة إلى القسم المفتوح. ويفعل Ctrl+N الشيء نفسه من أي مكان.",
  guideSectionsTitle: "الدفاتر والأقسام",
  guideSectionsBody:
    "تظهر دفاترك هنا، كل دفتر بأقسامه. انقر بالزر الأيمن على أحدها لإضافة قسم أو إعادة تسميته أو نسخه.",
  guideSearchTitle: "اعثر على أي ملاحظة",
  guideSearchBody: "ابحث في نصوص كل الملاحظات من هنا، أو اضغط Ctrl+Shift+F.",
  guideQuickNotesTitle: "الملاحظات السريعة",
  guideQuickNotesBody: "دوّن شيئاً دون أن تختار له مكاناً أولاً. يفتحها Ctrl+Q.",
  guideImportTitle: "أحضر ملاحظاتك",
  guideImportBody: "استورد من هنا ملفات النصوص وMarkdown وHTML وPDF، أو مجلدات كاملة، أو دفاتر OneNote.",
  onenoteGuideTitle: "الاستيراد من OneNote",
  onenoteGuideIntro: "يقرأ Tovrin ملفات OneNote من القرص مباشرة. قبل أن تختار ملفاً:",
  onenoteGuideStep1: "افتح الدفتر في OneNote واتركه يُكمل المزامنة، لتكون كل أقسامه على هذا الحاسوب.",
  onenoteGuideStep2:
    "اختر ملف قسم (\u2066.one\u2069) أو فهرس دفتر (\u2066.onetoc2\u2069) أو حزمة دفتر (\u2066.onepkg\u2069) صدّرها OneNote.",
  onenoteGuideStep3: "اختر أين تذهب الصفحات. يصبح كل قسم قسماً من الملاحظات، ولا يتغير شيء في OneNote.",
  onenoteGuideDontShow: "لا تعرض هذا مرة أخرى",
  onenoteGuideContinue: "اختيار ملف",
  onenoteGuideAgain: "عرض دليل استيراد OneNote مرة أخرى",
};
