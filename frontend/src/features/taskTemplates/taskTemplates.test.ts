import { beforeEach, describe, expect, it } from "vitest";
import { installMemoryStorage } from "../../store/memoryStorage";
import { MAX_TASK_TEMPLATES, useTaskTemplatesStore } from "../../store/smallStores";
import { blockFromTemplate, saveTaskTemplate, templateData, templatesByCategory } from "./taskTemplates";

// A Tasks block as it stands after some use: ticked, dated, timed.
const USED = JSON.stringify({
  v: 1,
  title: "Weekly review",
  tasks: [
    {
      id: "task0001",
      title: "Inbox",
      description: "empty it",
      done: true,
      steps: [
        { id: "step0001", text: "mail", done: true },
        { id: "step0002", text: "notes", done: true },
      ],
      due: "2026-03-02",
      duration: { amount: 30, unit: "minutes" },
      timer: { startedAt: 1000, pausedAt: null, pausedMs: 0 },
      tookMs: 90_000,
    },
    { id: "task0002", title: "Plan", description: "", done: false, steps: [] },
  ],
});

beforeEach(() => {
  installMemoryStorage();
  useTaskTemplatesStore.setState({ templates: [] });
});

const stored = () => JSON.parse(localStorage.getItem("pemro.taskTemplates.v1") ?? "null");

describe("Tasks templates", () => {
  it("keep the plan of a block and leave out ticks, dates, timers and time taken", () => {
    const data = templateData(USED);
    expect(data.title).toBe("Weekly review");
    expect(data.tasks[0]).toEqual({
      id: "task0001",
      title: "Inbox",
      description: "empty it",
      done: false,
      steps: [
        { id: "step0001", text: "mail", done: false },
        { id: "step0002", text: "notes", done: false },
      ],
      duration: { amount: 30, unit: "minutes" },
    });
  });

  it("are stored in their entry, and one of the same name and category is replaced in place", () => {
    expect(saveTaskTemplate("  Review ", "", USED, 5)).toBe("saved");
    expect(saveTaskTemplate("Other", "Work", USED, 6)).toBe("saved");
    const first = useTaskTemplatesStore.getState().templates[0];
    expect(stored()).toEqual({ state: { templates: useTaskTemplatesStore.getState().templates }, version: 0 });
    expect(first).toMatchObject({ name: "Review", category: "personal", createdAt: 5 });
    const shorter = JSON.stringify({ v: 1, title: "", tasks: [{ id: "abcd", title: "Only", done: false, steps: [] }] });
    expect(saveTaskTemplate("review", "Personal", shorter, 7)).toBe("replaced");
    const templates = useTaskTemplatesStore.getState().templates;
    expect(templates.map((t) => [t.id, t.name, t.data.tasks.length])).toEqual([
      [first.id, "review", 1],
      [templates[1].id, "Other", 2],
    ]);
  });

  it.each([
    ["a blank name", "  ", USED, "unnamed"],
    ["a block without tasks", "Empty", JSON.stringify({ v: 1, title: "x", tasks: [] }), "empty"],
  ])("refuse %s", (_case, name, attr, outcome) => {
    expect(saveTaskTemplate(name, "", attr)).toBe(outcome);
    expect(useTaskTemplatesStore.getState().templates).toEqual([]);
  });

  it("stop at 200, but a full list still takes a replacement", () => {
    for (let i = 0; i < MAX_TASK_TEMPLATES; i++) expect(saveTaskTemplate(`T${i}`, "", USED)).toBe("saved");
    expect(saveTaskTemplate("One more", "", USED)).toBe("full");
    expect(saveTaskTemplate("T7", "", USED)).toBe("replaced");
    expect(useTaskTemplatesStore.getState().templates).toHaveLength(MAX_TASK_TEMPLATES);
  });

  it("give each new block fresh task and step ids", () => {
    saveTaskTemplate("Review", "", USED);
    const template = useTaskTemplatesStore.getState().templates[0];
    const a = blockFromTemplate(template);
    const b = blockFromTemplate(template);
    const idsOf = (d: typeof a) => d.tasks.flatMap((t) => [t.id, ...t.steps.map((s) => s.id)]);
    expect(idsOf(a)).toHaveLength(4);
    expect(idsOf(a).filter((id) => idsOf(b).includes(id) || idsOf(template.data).includes(id))).toEqual([]);
    expect(a.tasks.map((t) => t.title)).toEqual(["Inbox", "Plan"]);
  });

  it("are listed by category, then by name", () => {
    for (const [name, category] of [
      ["b", "Work"],
      ["a", "work2"],
      ["c", "Home"],
      ["a", "Work"],
    ])
      saveTaskTemplate(name, category, USED);
    expect(
      templatesByCategory(useTaskTemplatesStore.getState().templates, "en").map(([c, l]) => [c, l.map((t) => t.name)]),
    ).toEqual([
      ["Home", ["c"]],
      ["Work", ["a", "b"]],
      ["work2", ["a"]],
    ]);
  });
});
