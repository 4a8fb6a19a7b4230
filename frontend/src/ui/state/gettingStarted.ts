// The guide note of a first start. It is the note's own text, so it stays in English like any note.
export const gettingStartedHtml = [
  "<p>Tovrin keeps your notes as files in your notes folder. Everything you write is saved as you type.</p>",
  "<h2>Find your way</h2>",
  "<ul>",
  "<li><p>Notebooks and their sections are on the left. Right-click any of them for more.</p></li>",
  "<li><p>The notes of the chosen section are listed beside them. Drag a note onto another section to move it.</p></li>",
  "<li><p>Ctrl+N writes a new note, Ctrl+F finds in the note, Ctrl+W closes the tab, Ctrl+Q quits.</p></li>",
  "</ul>",
  "<h2>Keep what matters</h2>",
  "<p>Press Ctrl+S to keep a version of a note. Version history shows what changed and restores any version.</p>",
  "<p>Settings (Ctrl+,) change the theme, the language (English or Arabic), fonts and shortcuts.</p>",
].join("");
