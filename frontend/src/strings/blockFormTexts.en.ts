// Texts of the note editor's Table and Tasks blocks: button labels, their tooltips and field hints.
// Each key is "editor" and a field of the editor's EditorTexts, capitalised.
export const blockFormTextsEn = {
  editorTableAddRow: "+ Row",
  editorTableAddRowHint: "Add a row below",
  editorTableRemoveRow: "− Row",
  editorTableRemoveRowHint: "Remove this row",
  editorTableAddColumn: "+ Column",
  editorTableAddColumnHint: "Add a column to the right",
  editorTableRemoveColumn: "− Column",
  editorTableRemoveColumnHint: "Remove this column",
  editorTableHeader: "Header",
  editorTableHeaderHint: "Header row on or off",
  editorTasksTitle: "Title",
  editorTaskTitle: "Task",
  editorTaskDue: "YYYY-MM-DD",
  editorTaskDueHint: "Due date (year-month-day)",
  editorTaskDueLabel: "Due date",
  editorStepAdd: "+ Step",
  editorStepAddHint: "Add a step",
  editorStepText: "Step",
  editorStepRemoveHint: "Remove this step",
  editorTaskAdd: "+ Task",
  editorTaskAddHint: "Add a task",
  editorTimerOpenHint: "Start a timer",
  editorTaskRemindHint: "Remind me about this task",
  editorTasksTemplateHint: "Save as template",
  editorTimerTook: "Time taken",
  editorTimerLength: "Minutes, or m:ss (empty: no limit)",
  editorTimerStart: "Start",
  editorTimerStartHint: "Start the timer",
  editorTimerCancel: "Cancel",
  editorTimerCancelHint: "Close without starting",
  editorTimerPause: "Pause",
  editorTimerPauseHint: "Pause the timer",
  editorTimerResume: "Resume",
  editorTimerResumeHint: "Resume the timer",
  editorTimerStop: "Stop",
  editorTimerStopHint: "Stop the timer",
  editorUndrawnLines: "Lines not shown yet. Press Enter to show them.",
  editorPasting: "Pasting…",
  editorPasteTooLarge: "Nothing was pasted: the text is {{size}} MB, and a note holds at most {{limit}} MB.",
  pasteRefused: "Nothing was pasted.",
} as const;

// The table key of one of the editor's own texts: "playVideo" is editorPlayVideo.
export function editorTextKey<N extends string>(name: N): `editor${Capitalize<N>}` {
  return `editor${name.charAt(0).toUpperCase()}${name.slice(1)}` as `editor${Capitalize<N>}`;
}
