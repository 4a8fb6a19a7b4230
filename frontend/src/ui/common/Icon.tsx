// Small line icons drawn on a 16-unit grid in the current text colour.
const paths: Record<string, string> = {
  home: "M2.5 7.5 8 3l5.5 4.5V13a.5.5 0 0 1-.5.5H10v-4H6v4H3a.5.5 0 0 1-.5-.5z",
  settings:
    "M8 5.5a2.5 2.5 0 1 0 0 5 2.5 2.5 0 0 0 0-5zM8 1.5v2M8 12.5v2M1.5 8h2M12.5 8h2M3.4 3.4l1.4 1.4M11.2 11.2l1.4 1.4M3.4 12.6l1.4-1.4M11.2 4.8l1.4-1.4",
  close: "M4.5 4.5l7 7M11.5 4.5l-7 7",
  minimize: "M4 8.5h8",
  maximize: "M4.5 4.5h7v7h-7z",
  restore: "M4.5 6.5h5v5h-5zM6.5 6.5v-2h5v5h-2",
  plus: "M8 3.5v9M3.5 8h9",
  chevron: "M6 4l4 4-4 4",
  notebook: "M4 2.5h7.5a1 1 0 0 1 1 1v9a1 1 0 0 1-1 1H4zM4 2.5v11M6.5 5.5h4",
  section: "M2.5 4.5h4l1.5 1.5h5.5v6.5h-11z",
  note: "M4 2.5h5.5l2.5 2.5v8.5H4zM9.5 2.5V5H12M6 8h4M6 10.5h4",
  quick: "M9 2 4 9h4l-1 5 5-7H8z",
  calendar: "M3 4h10v9.5H3zM3 7h10M5.5 2.5v3M10.5 2.5v3",
  bell: "M4.5 11V7a3.5 3.5 0 0 1 7 0v4l1 1.5h-9zM7 14h2",
  archive: "M2.5 3.5h11v3h-11zM3.5 6.5v6.5h9V6.5M6.5 9h3",
  search: "M7 3a4 4 0 1 0 0 8 4 4 0 0 0 0-8zM10 10l3.5 3.5",
  history: "M3 8a5 5 0 1 0 1.5-3.5M3 3v2.5h2.5M8 5.5V8l2 1.5",
  split: "M2.5 3.5h11v9h-11zM8 3.5v9",
  focus: "M3 6V3h3M10 3h3v3M13 10v3h-3M6 13H3v-3",
  more: "M4 8h.01M8 8h.01M12 8h.01",
  sort: "M5 3v10M3 11l2 2 2-2M11 13V3M9 5l2-2 2 2",
  tag: "M2.5 3.5v4l6 6 5-5-6-6h-4a1 1 0 0 0-1 1zM5.5 5.5h.01",
  rows: "M2.5 4h11M2.5 8h11M2.5 12h11",
  cards: "M2.5 2.5h4.5v4.5H2.5zM9 2.5h4.5v4.5H9zM2.5 9h4.5v4.5H2.5zM9 9h4.5v4.5H9z",
  up: "M8 12.5v-9M4.5 7 8 3.5 11.5 7",
  down: "M8 3.5v9M4.5 9 8 12.5 11.5 9",
  import: "M8 2.5v7M5 6.5l3 3 3-3M3 10.5v2.5h10v-2.5",
  print: "M4.5 6V2.5h7V6M4.5 11.5h-2V6h11v5.5h-2M4.5 9.5h7v4h-7z",
  help: "M8 1.5a6.5 6.5 0 1 0 0 13 6.5 6.5 0 0 0 0-13zM6.2 6.3a1.8 1.8 0 1 1 2.5 1.7c-.5.2-.7.6-.7 1.1v.4M8 11.3h.01",
};

export function Icon({ name, size = 16 }: { name: keyof typeof paths | string; size?: number }) {
  return (
    <svg className="icon" width={size} height={size} viewBox="0 0 16 16" aria-hidden="true" focusable="false">
      <path
        d={paths[name] ?? ""}
        fill="none"
        stroke="currentColor"
        strokeWidth="1.3"
        strokeLinecap="round"
        strokeLinejoin="round"
      />
    </svg>
  );
}
