// The few words the editor shows of its own (pickers, the video player). The application hands
// its translations in; the sandbox and tests use these English ones.
export interface EditorTexts {
  calloutEmoji: string;
  defaultChoice: string;
  markerStyle: string;
  markerColour: string;
  markerHighlight: string;
  markerFont: string;
  markerSize: string;
  markerBold: string;
  markerItalic: string;
  markerUnderline: string;
  markerStrike: string;
  markerNone: string;
  markerClear: string;
  playVideo: string;
}

export const ENGLISH_TEXTS: EditorTexts = {
  calloutEmoji: "Callout emoji",
  defaultChoice: "Default",
  markerStyle: "Marker style",
  markerColour: "Colour",
  markerHighlight: "Highlight",
  markerFont: "Font",
  markerSize: "Size",
  markerBold: "Bold",
  markerItalic: "Italic",
  markerUnderline: "Underline",
  markerStrike: "Strikethrough",
  markerNone: "None",
  markerClear: "Clear style",
  playVideo: "Play video",
};
