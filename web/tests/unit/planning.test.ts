import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import { deleteTeamHint } from "../../src/planning-actions";
import * as store from "../../src/store";
import { countsMoved, cycleDays, cyclePreview, cycleWindow, deriveTeamKey, goalProgress, projectFigure } from "../../src/planning";
import type { InitiativeSummary, Issue } from "../../src/types";
import { counts, issueRecord } from "./records";

describe("the cycle's wording", () => {
  test("days left, over, or ending today", () => {
    const table: [number, string][] = [
      [-3, "3d over"],
      [-1, "1d over"],
      [0, "ends today"],
      [1, "1d left"],
      [12, "12d left"],
    ];
    for (const [days, text] of table) assert.equal(cycleDays(days), text, String(days));
  });
});

describe("the window of a new cycle", () => {
  // A zone with a clock change inside the window; node re-reads TZ when it is set.
  let zone: string | undefined;
  before(() => {
    zone = process.env.TZ;
    process.env.TZ = "Europe/Berlin";
  });
  after(() => {
    if (zone === undefined) delete process.env.TZ;
    else process.env.TZ = zone;
  });

  const cases: { name: string; now: string; weeks: number; startsAt: string; endsAt: string }[] = [
    { name: "two weeks with no clock change", now: "2026-03-02T15:45:00+01:00", weeks: 2, startsAt: "2026-03-01T23:00:00.000Z", endsAt: "2026-03-15T23:00:00.000Z" },
    { name: "two weeks across the spring change end at local midnight", now: "2026-03-20T10:00:00+01:00", weeks: 2, startsAt: "2026-03-19T23:00:00.000Z", endsAt: "2026-04-02T22:00:00.000Z" },
    { name: "one week across the autumn change", now: "2026-10-22T08:00:00+02:00", weeks: 1, startsAt: "2026-10-21T22:00:00.000Z", endsAt: "2026-10-28T23:00:00.000Z" },
  ];
  for (const c of cases) {
    test(c.name, () => {
      const { startsAt, endsAt } = cycleWindow(new Date(c.now), c.weeks);
      assert.deepEqual([startsAt.toISOString(), endsAt.toISOString()], [c.startsAt, c.endsAt]);
    });
  }

  test("the preview names the length and the end", () => {
    const now = new Date("2026-03-20T10:00:00+01:00");
    assert.equal(cyclePreview(now, 1, "en-GB"), "One week, ending 27 Mar");
    assert.equal(cyclePreview(now, 3, "en-GB"), "3 weeks, ending 10 Apr");
  });
});

describe("progress figures", () => {
  const goal = (projectIds: string[], done: number, total: number): InitiativeSummary => ({ id: "g", name: "Launch", projectIds, rollup: counts(done, total) }) as InitiativeSummary;

  test("a goal's figure and detail", () => {
    store.patch({ terms: new Map([["project", { key: "project", singular: "Project", plural: "Projects" }]]) });
    const table: [InitiativeSummary, string, string][] = [
      [goal([], 0, 0), "—", "No projects linked to this yet"],
      [goal(["p1", "p2"], 0, 0), "—", "2 linked, but no work in them yet"],
      [goal(["p1"], 1, 3), "33%", "1 of 3 done across 1 project"],
      [goal(["p1", "p2"], 5, 8), "63%", "5 of 8 done across 2 projects"],
    ];
    for (const [g, figure, detail] of table) assert.deepEqual(goalProgress(g), { figure, detail });
  });

  test("a project's figure is a rounded per cent, or a dash with no work", () => {
    assert.deepEqual([projectFigure(counts(2, 3)), projectFigure(counts(0, 0))], ["67%", "—"]);
  });
});

describe("teams", () => {
  test("a new team's key is the name's first three letters or digits in capitals", () => {
    const table: [string, string][] = [
      ["Product design", "PRO"],
      ["a b", "AB"],
      ["3d print", "3DP"],
      ["  Ops & Infra", "OPS"],
      ["", ""],
    ];
    for (const [name, key] of table) assert.equal(deriveTeamKey(name), key, name);
  });

  test("the delete question counts the team's tasks", () => {
    const table: [number, string][] = [
      [0, "Are you sure you want to delete this team? This team has no tasks."],
      [1, "Are you sure you want to delete this team? This will delete 1 task belonging to Product."],
      [4, "Are you sure you want to delete this team? This will delete 4 tasks belonging to Product."],
    ];
    for (const [n, hint] of table) assert.equal(deleteTeamHint("Product", n), hint);
  });
});

describe("whether a change of the cached tasks moves the planning figures", () => {
  const t = (id: string, extra: Partial<Issue> = {}): Issue => issueRecord({ id, teamId: "eng", number: 1, title: id, stateId: "todo", priority: "none", ...extra });
  const base = [t("a", { cycleId: "c1" }), t("b")];
  const many = Array.from({ length: 20 }, (_, i) => t(`n${i}`, { projectId: "p1" }));
  const cases: [string, Issue[], boolean][] = [
    ["a task moved to another column", [t("a", { cycleId: "c1", stateId: "done" }), base[1]!], true],
    ["a task joined a project", [base[0]!, t("b", { projectId: "p1" })], true],
    ["a task left its cycle", [t("a", { cycleId: null }), base[1]!], true],
    ["a task archived", [base[0]!, t("b", { archivedAt: "2026-01-01T00:00:00Z" })], true],
    ["a task deleted", [base[0]!], true],
    ["a new task filed into a cycle", [...base, t("c", { cycleId: "c1" })], true],
    ["a new task in no cycle or project", [...base, t("c")], false],
    ["a renamed task", [t("a", { cycleId: "c1", title: "renamed" }), base[1]!], false],
    ["the same tasks answered again", base.map((i) => ({ ...i })), false],
    ["a whole team's tasks arriving with a switch", [...base, ...many], false],
  ];
  for (const [name, after, moved] of cases) test(name, () => assert.equal(countsMoved(base, after), moved));
});
