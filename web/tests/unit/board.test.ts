import assert from "node:assert/strict";
import { beforeEach, describe, test } from "node:test";
import { canDelete, filedMessage } from "../../src/actions/tasks";
import { formatDate, isOverdue, priorityLabel } from "../../src/components/issue-card";
import { deleteIntent } from "../../src/panels/column-editor";
import * as store from "../../src/store";
import type { Bootstrap, Issue, Role, WorkflowState } from "../../src/types";
import { dropNeighbours, insertionIndex, laneAt } from "../../src/views/board";
import { cardOffsets, spanFor } from "../../src/views/board-window";
import { columnRecord, issueRecord, labelRecord, teamRecord, workspaceRecord } from "./records";

const column = (id: string, kind: WorkflowState["kind"] = "unstarted"): WorkflowState => columnRecord({ id, name: id, kind, color: "#888", icon: "" });

const task = (extra: Partial<Issue> = {}): Issue => issueRecord({ id: "t1", teamId: "eng", number: 3, title: "Fix it", stateId: "todo", priority: "none", ...extra });

function seed(role: Role = "owner"): void {
  store.reset();
  store.hydrate({
    workspace: workspaceRecord("w1", "Home"),
    currentUserId: "me",
    currentUserRole: role,
    teams: [teamRecord("eng", "Engineering", "ENG")],
    activeTeam: "eng",
    states: [column("todo"), column("done", "completed"), column("dropped", "canceled")],
    issues: [],
    vocabulary: "plain",
    terms: [],
    theme: "light",
    density: "comfortable",
    platform: "platform-linux",
    firstRun: false,
    people: [],
    labels: [],
    issueLabels: {},
    autoPriority: false,
    autoTag: false,
    markAiComments: true,
    markAiOwner: true,
  } satisfies Bootstrap);
}

describe("laneAt", () => {
  // Three 100 px columns with 20 px gaps: 0-100, 120-220, 240-340.
  const lanes = [
    { left: 0, right: 100 },
    { left: 120, right: 220 },
    { left: 240, right: 340 },
  ];
  const cases: [string, number, number][] = [
    ["inside the middle column", 150, 1],
    ["on a left edge, edges included", 120, 1],
    ["on a right edge", 100, 0],
    ["in a gap, nearer the left column", 105, 0],
    ["in a gap, nearer the right column", 236, 2],
    ["in the middle of a gap the first one wins", 110, 0],
    ["past the last column", 900, 2],
    ["before the first column", -40, 0],
  ];
  for (const [name, x, lane] of cases) test(name, () => assert.equal(laneAt(lanes, x), lane));
  test("no lanes at all", () => assert.equal(laneAt([], 10), -1));
});

describe("insertionIndex", () => {
  const cards = [
    { top: 0, height: 40 },
    { top: 50, height: 40 },
    { top: 100, height: 60 },
  ];
  const cases: [string, number, number][] = [
    ["above every card", -5, 0],
    ["over the top half of the first", 10, 0],
    ["over the bottom half of the first", 30, 1],
    ["just past the second's middle", 71, 2],
    ["below the last card", 500, 3],
  ];
  for (const [name, y, index] of cases) test(name, () => assert.equal(insertionIndex(cards, y), index));
  test("an empty column takes the card first", () => assert.equal(insertionIndex([], 10), 0));
});

describe("the window of a long column", () => {
  const tasks = ["a", "b", "c", "d", "e", "f"].map((id) => task({ id }));

  test("offsets add each card's height and gap; a card not measured counts as the estimate", () => {
    const measured: Record<string, number> = { a: 40, c: 100 };
    assert.deepEqual(
      cardOffsets(tasks.slice(0, 4), (t) => measured[t.id] ?? 70, 6),
      [0, 46, 122, 228, 304],
    );
  });

  // Six cards of 100 px with 10 px gaps: tops at 0, 110, 220, 330, 440, 550; 660 in all.
  const offsets = cardOffsets(tasks, () => 100, 10);
  const spans: [string, number, number, number, number][] = [
    ["the band over the first two", 0, 150, 0, 2],
    ["a band starting past a card and its gap leaves that card out", 110, 225, 1, 3],
    ["a band ending on a card's top leaves that card out", 0, 220, 0, 2],
    ["a band above the list draws nothing, at the start", -500, -10, 0, 0],
    ["a band below the list draws nothing, at the end", 700, 900, 6, 6],
    ["a band over everything draws everything", -100, 1000, 0, 6],
  ];
  for (const [name, from, to, start, end] of spans) test(name, () => assert.deepEqual(spanFor(offsets, from, to), { start, end }));
});

describe("where a drop lands", () => {
  const ids = ["a", "b", "c", "d", "e", "f"];
  const tasks = ids.map((id) => task({ id }));
  // The column's tasks, the first drawn, how many drawn cards precede the gap, the card dragged.
  const cases: [string, number, number, string, string | null, string | null][] = [
    ["from another column, between two drawn cards", 2, 1, "x", "c", "d"],
    ["from another column, first in a window that starts mid-column", 3, 0, "x", "c", "d"],
    ["from above the window of its own column", 3, 0, "b", "c", "d"],
    ["back into its own place", 2, 1, "d", "c", "e"],
    ["below a column whose cards are all above the window", 6, 0, "x", "f", null],
    ["at the top of a column drawn from its start", 0, 0, "x", null, "a"],
  ];
  for (const [name, start, drawnBefore, dragged, after, before] of cases) {
    test(name, () => assert.deepEqual(dropNeighbours(tasks, start, drawnBefore, dragged), { after, before }));
  }
  test("an empty column has no neighbours", () => assert.deepEqual(dropNeighbours([], 0, 0, "x"), { after: null, before: null }));
});

describe("deleting a column", () => {
  const a = column("a");
  const b = column("b");
  const cases: { name: string; columns: WorkflowState[]; count: number; allowed: boolean; destination: boolean; sentence: string }[] = [
    { name: "the only column", columns: [a], count: 0, allowed: false, destination: false, sentence: "A board needs at least one column." },
    { name: "one task in it", columns: [a, b], count: 1, allowed: true, destination: true, sentence: "1 task is in this column. Move them to:" },
    { name: "several tasks", columns: [a, b], count: 4, allowed: true, destination: true, sentence: "4 tasks are in this column. Move them to:" },
    { name: "an empty column", columns: [a, b], count: 0, allowed: true, destination: false, sentence: "This column is empty." },
  ];
  for (const c of cases) {
    test(c.name, () => {
      const intent = deleteIntent(c.columns, a, c.count);
      assert.deepEqual(intent, { allowed: c.allowed, needsDestination: c.destination, sentence: c.sentence });
    });
  }
});

describe("dates in words", () => {
  const now = new Date(2026, 2, 2, 9, 30);
  const day = (offset: number, hour = 12) => new Date(2026, 2, 2 + offset, hour).toISOString();
  const cases: [string, string, string | RegExp][] = [
    ["today, late in the day", day(0, 23), "Today"],
    ["tomorrow", day(1), "Tomorrow"],
    ["yesterday", day(-1), "Yesterday"],
    ["three days ago", day(-3), "3 days ago"],
    ["a weekday within the week has no digits", day(4), /^\D+$/],
    ["nine days on has no year", day(9), /^(?!.*2026).*11/],
    ["next year shows the year", new Date(2027, 0, 15).toISOString(), /2027/],
  ];
  for (const [name, iso, expected] of cases) {
    test(name, () => {
      const words = formatDate(iso, now);
      if (typeof expected === "string") assert.equal(words, expected);
      else assert.match(words, expected);
    });
  }
});

describe("overdue", () => {
  beforeEach(() => seed());
  const now = new Date(2026, 2, 2, 9, 30);
  const yesterday = new Date(2026, 2, 1, 12).toISOString();
  const cases: [string, Partial<Issue>, boolean][] = [
    ["due yesterday and open", { dueDate: yesterday }, true],
    ["due yesterday but finished", { dueDate: yesterday, stateId: "done" }, false],
    ["due yesterday but dropped", { dueDate: yesterday, stateId: "dropped" }, false],
    ["due tomorrow", { dueDate: new Date(2026, 2, 3).toISOString() }, false],
    ["no due date", {}, false],
  ];
  for (const [name, extra, overdue] of cases) test(name, () => assert.equal(isOverdue(task(extra), now), overdue));
});

test("priority words, and an unknown value shown as it comes", () => {
  assert.deepEqual(
    ["urgent", "high", "medium", "low", "none", "someday"].map(priorityLabel),
    ["Urgent", "Important", "Normal", "Whenever", "Not set", "someday"],
  );
});

describe("who may delete a task", () => {
  const cases: [Role, string, boolean][] = [
    ["owner", "someone", true],
    ["admin", "someone", true],
    ["member", "me", true],
    ["member", "someone", false],
    ["guest", "me", false],
  ];
  for (const [role, creatorId, allowed] of cases) {
    test(`${role}, filed by ${creatorId}`, () => {
      seed(role);
      assert.equal(canDelete(task({ creatorId })), allowed);
    });
  }
});

describe("filing a task", () => {
  beforeEach(() => seed());
  const tag = labelRecord("l1", "Bug", "#f00");
  const cases: [string, Partial<Issue>, typeof tag[], string][] = [
    ["nothing filled in", {}, [], "Added ENG-3"],
    ["priority and a tag", { priority: "high" }, [tag], "Added ENG-3 · Important · Bug"],
    ["a tag only", {}, [tag], "Added ENG-3 · Bug"],
  ];
  for (const [name, extra, tags, message] of cases) test(name, () => assert.equal(filedMessage(task(extra), tags), message));
});
