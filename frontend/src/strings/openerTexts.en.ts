// English texts of what Tovrin hands to the desktop: pictures opened in their program, a note's file
// shown in the file manager, the product's pages and feedback mail; and the daily reminders summary.
export const openerTextsEn = {
  openPicture: "Open picture",
  pictureNotOpened: "The picture couldn’t be opened",
  showNoteFile: "Show file in folder",
  showNoteFileOfOpenNote: "Show this note’s file in its folder",
  noteFileNotShown: "The note’s file couldn’t be shown",
  helpMenu: "Help",
  helpAbout: "About Tovrin",
  helpWebsite: "Tovrin website",
  helpPrivacy: "Privacy policy",
  helpTerms: "Terms of use",
  helpFeedback: "Send feedback…",
  helpPageNotOpened: "The page couldn’t be opened",
  feedbackSubject: "Tovrin {{version}} feedback",
  feedbackBody: "Write your feedback here.",
  feedbackAbout: "Tovrin {{version}} on {{system}}",
  feedbackMemory: "{{gb}} GB of memory",
  remindersDailySummary: "Show this summary when reminders are due",
};
