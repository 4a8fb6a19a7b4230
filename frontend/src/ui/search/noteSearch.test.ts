import { describe, expect, it } from "vitest";
import {
  fold,
  SearchIndex,
  searchableNotes,
  searchEntries,
  searchWords,
  snippetAt,
  type SearchEntry,
} from "./noteSearch";
import type { Notebook } from "../../store/types";
import { noteText } from "../../library/noteText";

const entry = (noteId: string, title: string, html: string, updatedAt = 1): SearchEntry => ({
  noteId,
  title,
  html,
  updatedAt,
  notebookName: "Work",
  sectionName: "Plans",
  sectionId: "s1",
});

const hits = (entries: SearchEntry[], query: string) =>
  searchEntries(entries, query, new SearchIndex()).results.map((r) => r.noteId);

describe("searching notes", () => {
  const notes = [
    entry("en", "Meeting", "<p>The Budget for <b>next</b> year</p>"),
    entry("ar", "اجتماع", "<p>كَتَبَ المُدِيرُ التقريـــر</p>"),
    entry("entity", "Sums", "<p>fish &amp; chips&nbsp;today</p><p>second</p>"),
    entry("tags", "Markup", '<p class="budget">plain words</p>'),
  ];

  it.each([
    ["budget", ["en"]],
    ["BUDGET next", ["en"]],
    ["next budget", ["en"]],
    ["budget missing", []],
    ["كتب", ["ar"]],
    ["كَتَبَ", ["ar"]],
    ["التقرير", ["ar"]],
    ["المدير", ["ar"]],
    ["fish & chips", ["entity"]],
    ["chips today", ["entity"]],
    ["todaysecond", []],
    ["dget", ["en"]],
    ["meeting budget", ["en"]],
    ["ums chip", ["entity"]],
    ["budget chips", []],
    ["class", []],
    ["   ", []],
  ])("%j finds %j", (query, expected) => {
    expect(hits(notes, query)).toEqual(expected);
  });

  it("counts every note found while listing only the first ones", () => {
    const many = Array.from({ length: 5 }, (_, i) => entry(`n${i}`, "x", "<p>lake</p>", i));
    const outcome = searchEntries(many, "lake", new SearchIndex(), 2);
    expect(outcome.total).toBe(5);
    expect(outcome.results.map((r) => r.noteId)).toEqual(["n4", "n3"]);
  });

  it("puts title matches first, then the newest", () => {
    const list = [
      entry("old", "x", "<p>river</p>", 1),
      entry("new", "x", "<p>river</p>", 5),
      entry("titled", "River walk", "<p>x</p>", 0),
    ];
    expect(hits(list, "river")).toEqual(["titled", "new", "old"]);
  });

  it("ranks many notes as it ranks a few, ties in the order the notes came", () => {
    // Every seventh note holds the word in its title; times repeat every ten notes.
    const many = Array.from({ length: 40 }, (_, i) =>
      entry(`n${i}`, i % 7 ? "x" : "Lake house", "<p>lake</p>", i % 10),
    );
    const ranked = (limit: number) =>
      searchEntries(many, "lake", new SearchIndex(), limit).results.map((r) => r.noteId);
    const all = ranked(40);
    expect(all.slice(0, 10)).toEqual(["n28", "n7", "n35", "n14", "n21", "n0", "n9", "n19", "n29", "n39"]);
    expect(ranked(8)).toEqual(all.slice(0, 8));
    expect(ranked(5)).toEqual(all.slice(0, 5));
  });

  it("ranks thousands of notes as it ranks them all, whatever their times", () => {
    let seed = 99;
    const next = (n: number) => {
      seed = (Math.imul(seed, 1103515245) + 12345) >>> 0;
      return (seed >>> 8) % n;
    };
    const times = [() => next(50), () => next(1e6), (i: number) => i, (i: number) => 3000 - i];
    for (const time of times) {
      const many = Array.from({ length: 3000 }, (_, i) =>
        entry(`n${i}`, next(9) ? "x" : "lake", "<p>lake</p>", time(i)),
      );
      const ranked = (limit: number) =>
        searchEntries(many, "lake", new SearchIndex(), limit).results.map((r) => r.noteId);
      const all = ranked(3000);
      for (const limit of [1, 37, 200]) expect(ranked(limit)).toEqual(all.slice(0, limit));
    }
  });

  it("highlights the match as written in the note, marks included", () => {
    const [arabic] = searchEntries([notes[1]], "كتب", new SearchIndex()).results;
    expect(arabic.snippet).toEqual({ before: "", match: "كَتَبَ", after: " المُدِيرُ التقريـــر" });
    expect(arabic.matched).toBe("كَتَبَ");
    const [english] = searchEntries([notes[0]], "budget", new SearchIndex()).results;
    expect(english.snippet).toEqual({ before: "The ", match: "Budget", after: " for next year" });
  });

  it("gives no snippet when only the title holds the words", () => {
    const [found] = searchEntries([entry("t", "Weekly Plan", "<p>nothing</p>")], "plan", new SearchIndex()).results;
    expect(found.snippet).toBeNull();
    expect(found.matched).toBe("Plan");
  });

  it("follows notes as they change, arrive and go", () => {
    const index = new SearchIndex();
    const ids = (query: string) => index.search(query).results.map((r) => r.noteId);
    index.update([entry("n", "t", "<p>apple</p>"), entry("m", "t", "<p>apple pie</p>")]);
    expect(ids("apple")).toEqual(["n", "m"]);
    index.update([entry("n", "t", "<p>pear</p>"), entry("m", "t", "<p>apple pie</p>")]);
    expect(ids("apple")).toEqual(["m"]);
    expect(ids("pear")).toEqual(["n"]);
    index.update([entry("n", "pear tart", "<p>pear</p>", 2), entry("k", "t", "<p>pearl</p>")]);
    expect(ids("pear")).toEqual(["n", "k"]);
    expect(ids("apple")).toEqual([]);
    expect(index.size).toBe(2);
  });

  it("takes the notes in a step at a time as an update does", async () => {
    const index = new SearchIndex();
    index.update([entry("gone", "t", "<p>apple</p>"), entry("changed", "t", "<p>apple</p>")]);
    const plums = Array.from({ length: 300 }, (_, i) => entry(`p${i}`, "t", "<p>plum</p>"));
    // No time at all for each step: it stops at every chance, so the notes come in over many steps.
    await new Promise<void>((done) =>
      index.warm([entry("changed", "t", "<p>pear</p>"), ...plums], () => false, done, 0),
    );
    expect(index.search("apple").total).toBe(0);
    expect(index.search("pear").results.map((r) => r.noteId)).toEqual(["changed"]);
    expect(index.search("plum").total).toBe(300);
    expect(index.size).toBe(301);
  });

  it("searches only the notes asked for", () => {
    const index = new SearchIndex();
    index.update([entry("a", "x", "<p>lake</p>"), entry("b", "x", "<p>lake</p>"), entry("c", "x", "<p>lake</p>")]);
    expect(
      index
        .search("lake", 200, new Set(["a", "c"]))
        .results.map((r) => r.noteId)
        .sort(),
    ).toEqual(["a", "c"]);
  });
});

describe("searching tricky texts", () => {
  // Markup, entities and spaces as notes hold them; each note is newer than the one before it.
  const notes = [
    entry("inline", "x", "<p>bo<b>ld</b> <i>it</i>alic <span class='k'>words</span></p>"),
    entry("blocks", "x", "<P>alpha</P><DIV>beta</DIV><ul><li>gam</li><LI>ma</LI></ul>x<BR>y<hr/>z"),
    entry("attr", "x", '<p>open <img alt="a<p>b">tail</p>'),
    entry("lone", "x", "<p>less < than</p><p>after</p>"),
    entry("unclosed", "x", "<p>start</p> left <open"),
    entry("script", "x", "<p>seen</p><script>var hidden = 1;</script><STYLE>.hidden{}</STYLE><p>shown</p>"),
    entry("entities", "x", "<p>fish&amp;chips caf&eacute; &#x4B;&#76;m &lt;tag&gt; one&nbsp;two &#0;</p>"),
    entry("spaces", "x", "<p>alpha\u00a0beta\u2003gamma\u3000delta\u200bepsilon\tzeta\nEta</p>"),
    entry("arabic", "تقرير السوق", "<p>كَتَبَ المُدِيرُ التقريـــر ـــ</p>"),
    entry("dotted", "x", "<p>İstanbul 😀smile ΟΔΟΣ</p>"),
  ].map((e, i) => ({ ...e, updatedAt: i }));

  it.each([
    ["bold", ["inline"], "bold"],
    ["italic words", ["inline"], "italic"],
    ["alphabeta", [], ""],
    ["gamma", ["spaces"], "gamma"],
    ["gam ma", ["spaces", "blocks"], "gam"],
    ["xy", [], ""],
    ["tail", ["attr"], "tail"],
    ['">', ["attr"], '">'],
    ["open", ["unclosed", "attr"], "open"],
    ["than", [], ""],
    ["less after", ["lone"], "less"],
    ["hidden", [], ""],
    ["seen shown", ["script"], "seen"],
    ["fish&chips", ["entities"], "fish&chips"],
    ["&eacute", ["entities"], "&eacute"],
    ["klm <tag>", ["entities"], "KLm"],
    ["one two", ["entities"], "one"],
    ["onetwo", [], ""],
    ["&#0;", ["entities"], "&#0;"],
    ["alpha beta", ["spaces", "blocks"], "alpha"],
    ["deltaepsilon", [], ""],
    ["epsilon zeta eta", ["spaces"], "epsilon"],
    ["كتب التقرير", ["arabic"], "كَتَبَ"],
    ["سوق", ["arabic"], "سوق"],
    ["ـ", [], ""],
    ["stanbul", ["dotted"], "stanbul"],
    ["😀", ["dotted"], "😀"],
    ["οδος", ["dotted"], "ΟΔΟΣ"],
  ])("%j finds %j, matching %j", (query, ids, matched) => {
    const { results } = searchEntries(notes, query, new SearchIndex());
    expect(results.map((r) => r.noteId)).toEqual(ids);
    expect(results[0]?.matched ?? "").toBe(matched);
  });
});

describe("searching as a user types", () => {
  // Notes of short words from a few letters, so that one or two letters are in most of them; the
  // same every run.
  let seed = 777;
  const next = (n: number) => {
    seed = (Math.imul(seed, 1103515245) + 12345) >>> 0;
    return (seed >>> 8) % n;
  };
  const word = () => Array.from({ length: 1 + next(4) }, () => "abcxyZ"[next(6)]).join("");
  const words = (count: number) => Array.from({ length: count }, word).join(" ");
  const note = (i: number) => entry(`n${i}`, next(3) ? words(1) : "", `<p>${words(next(6))}</p><p>${words(2)}</p>`, i);
  // What a plain scan of every note's folded title and text finds.
  const scanned = (entries: SearchEntry[], query: string) => {
    const words = searchWords(query);
    const holds = (e: SearchEntry) =>
      words.every((w) => fold(noteText(e.html)).includes(w) || fold(e.title).includes(w));
    return words.length
      ? entries
          .filter(holds)
          .map((e) => e.noteId)
          .sort()
      : [];
  };

  it("finds what a plain scan finds at each keystroke, typed on and taken back, while notes are saved", () => {
    const typed = ["a", "ab", "abc", "ab", "ab z", "ab zy", "ab z", "a", "", "z", "z a", "xyz", "q"];
    const index = new SearchIndex();
    let entries = Array.from({ length: 80 }, (_, i) => note(i));
    for (let round = 0; round < 4; round++) {
      index.update(entries);
      for (const query of typed) {
        const { results, total } = index.search(query, 1000);
        expect(results.map((r) => r.noteId).sort(), `${query} in round ${round}`).toEqual(scanned(entries, query));
        expect(total).toBe(results.length);
      }
      // Some notes saved with other words, one deleted, one new.
      entries = [
        ...entries
          .filter((_, i) => i !== round)
          .map((e, i) => (i % 4 === round ? { ...note(i), noteId: e.noteId } : e)),
        note(100 + round),
      ];
    }
  });
});

describe("one index searched again and again", () => {
  it("gives each search what a new index gives it", () => {
    const notes = Array.from({ length: 30 }, (_, i) =>
      entry(
        `n${i}`,
        i % 4 ? "x" : "Kite",
        `<p>${"Ω".repeat(i)} kite${i % 5} ${"filler ".repeat(90 + i)} ki${i}te</p>`,
        i,
      ),
    );
    const index = new SearchIndex();
    index.update(notes);
    for (const query of ["kite1", "kite", "ki2", "kite1", "ki", "kite kite3", "ki2te", "kite"])
      expect(index.search(query, 5), query).toEqual(searchEntries(notes, query, new SearchIndex(), 5));
  });
});

describe("matches far into a long note", () => {
  const long = (n: number) => "a".repeat(n);
  it.each([
    ["early in the text", `${long(400)} Target rest`, "target", "Target"],
    ["lying where a fixed cut would split it", `${long(508)} Target rest`, "target", "Target"],
    ["ending right before a space with a final sigma", `${long(509)} ΟΔΟΣ rest`, "οδος", "ΟΔΟΣ"],
    ["after text that folds shorter", `${"كَتَبَ ".repeat(100)}Target`, "target", "Target"],
    ["many stretches in", `${"word ".repeat(600)}İstanbul كَتَبَ`, "كتب", "كَتَبَ"],
  ])("are found %s", (_, text, query, matched) => {
    const [found] = searchEntries([entry("n", "x", `<p>${text}</p>`)], query, new SearchIndex()).results;
    expect(found.matched).toBe(matched);
    expect(found.snippet?.match).toBe(matched);
  });

  it("are found by a later search after an earlier one found a word near the start", () => {
    const index = new SearchIndex();
    index.update([entry("n", "Title", `<p>Early ${"word ".repeat(300)}Late</p>`)]);
    const first = (query: string) => index.search(query).results[0];
    expect(first("early").matched).toBe("Early");
    expect(first("late").matched).toBe("Late");
    expect(first("title late").snippet).toMatchObject({ match: "Late", after: "" });
    expect(first("title").snippet).toBeNull();
  });
});

describe("snippets", () => {
  it("cuts long text at spaces around the match", () => {
    const text = `${"alpha ".repeat(20)}target ${"omega ".repeat(40)}`.trim();
    const start = text.indexOf("target");
    const snippet = snippetAt(text, start, start + 6);
    expect(snippet.match).toBe("target");
    expect(snippet.before.startsWith("…alpha")).toBe(true);
    expect(snippet.after.endsWith("omega…")).toBe(true);
    expect(snippet.before.length).toBeLessThanOrEqual(41);
  });
});

describe("search words", () => {
  it("folds the search words and drops repeats", () => {
    expect(searchWords("  Plan  PLAN كَتَبَ كتب ")).toEqual(["plan", "كتب"]);
  });
});

describe("scope", () => {
  const notebooks = [
    {
      id: "nb1",
      name: "Work",
      createdAt: 0,
      updatedAt: 0,
      folders: [
        { id: "s1", name: "Plans", notes: [{ id: "a", title: "A", content: "", updatedAt: 0 }] },
        { id: "s2", name: "Child", parentFolderId: "s1", notes: [{ id: "b", title: "B", content: "", updatedAt: 0 }] },
        { id: "s3", name: "Other", notes: [{ id: "c", title: "C", content: "", updatedAt: 0 }] },
      ],
    },
    {
      id: "nb2",
      name: "Home",
      createdAt: 0,
      updatedAt: 0,
      folders: [{ id: "s4", name: "Misc", notes: [{ id: "d", title: "D", content: "", updatedAt: 0 }] }],
    },
  ] as unknown as Notebook[];

  it.each([
    ["all", null, ["a", "b", "c", "d"]],
    ["section", "s1", ["a", "b"]],
    ["section", "s4", ["d"]],
    ["section", null, []],
  ] as const)("%s of %s covers %j", (scope, section, ids) => {
    expect(searchableNotes(notebooks, scope, section).map((e) => e.noteId)).toEqual(ids);
  });

  it("names each note's notebook and section", () => {
    expect(searchableNotes(notebooks, "section", "s2")[0]).toMatchObject({
      notebookName: "Work",
      sectionName: "Child",
    });
  });
});
