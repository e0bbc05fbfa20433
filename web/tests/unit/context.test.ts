import assert from "node:assert/strict";
import { beforeEach, describe, test } from "node:test";
import { inherited, subject, visibleCount } from "../../src/components/context";
import * as store from "../../src/store";
import type { Filter, InitiativeSummary, ProjectSummary, ViewSpec } from "../../src/types";
import { readmeOffered, subtitle } from "../../src/views/header";
import { counts, cycleRecord, groupRecord, issueRecord, teamRecord } from "./records";

const spec = (...filters: Filter[]): ViewSpec => ({ ...store.defaultSpec(), filters });
const rollup = counts(0, 0);

beforeEach(() => {
  store.reset();
  store.patch({
    teams: [teamRecord("t1", "Product", "PRD")],
    activeTeam: "t1",
    projects: [
      { id: "p1", name: "Website", rollup } as ProjectSummary,
      { id: "p2", name: "Mobile", rollup } as ProjectSummary,
    ],
    cycles: [
      cycleRecord({ id: "c1", number: 4, name: null }),
      cycleRecord({ id: "c2", number: 5, name: "Spring push" }),
    ],
    goals: [{ id: "g1", name: "Launch", projectIds: ["p1"], rollup } as InitiativeSummary],
    savedViews: [{ ...store.defaultSpec(), id: "v1", name: "Hot" }],
    terms: new Map([
      ["cycle", { key: "cycle", singular: "Cycle", plural: "Cycles" }],
      ["issue", { key: "issue", singular: "Task", plural: "Tasks" }],
    ]),
  });
});

describe("what the header names", () => {
  const cases: { name: string; patch: Partial<store.Cache>; kind: string; title: string; readme: boolean }[] = [
    { name: "nothing narrows: the team", patch: { spec: spec() }, kind: "team", title: "Product", readme: false },
    { name: "one project", patch: { spec: spec({ field: "project", in_: ["p1"] }) }, kind: "project", title: "Website", readme: true },
    { name: "two projects: the team, no readme", patch: { spec: spec({ field: "project", in_: ["p1", "p2"] }) }, kind: "team", title: "Product", readme: false },
    { name: "an unknown project: the team", patch: { spec: spec({ field: "project", in_: ["gone"] }) }, kind: "team", title: "Product", readme: false },
    { name: "a cycle without a name", patch: { spec: spec({ field: "cycle", in_: ["c1"] }) }, kind: "cycle", title: "Cycle 4", readme: false },
    { name: "a named cycle", patch: { spec: spec({ field: "cycle", in_: ["c2"] }) }, kind: "cycle", title: "Spring push", readme: false },
    {
      name: "the open goal wins over its project",
      patch: { activeGoalId: "g1", spec: spec({ field: "project", in_: ["p1"] }) },
      kind: "goal",
      title: "Launch",
      readme: true,
    },
    { name: "the applied view wins over everything", patch: { activeViewId: "v1", activeGoalId: "g1", spec: spec({ field: "project", in_: ["p1"] }) }, kind: "view", title: "Hot", readme: true },
    { name: "no team at all", patch: { teams: [], activeTeam: null, spec: spec() }, kind: "team", title: "Wenlo", readme: false },
  ];
  for (const c of cases) {
    test(c.name, () => {
      store.patch(c.patch);
      const about = subject();
      assert.deepEqual([about.kind, about.name, readmeOffered()], [c.kind, c.title, c.readme]);
    });
  }

  test("the subtitle counts each drawn task once, singular for one", () => {
    const task = { teamId: "t1", number: 1, title: "x", stateId: "s", priority: "none" as const };
    store.patch({
      groups: [
        groupRecord("a", [issueRecord({ ...task, id: "i1" }), issueRecord({ ...task, id: "i2" })], "#f00"),
        groupRecord("b", [issueRecord({ ...task, id: "i1" })], "#0f0"),
      ],
    });
    assert.equal(visibleCount(), 2);
    assert.deepEqual([subtitle(2, null), subtitle(1, "Website"), subtitle(2000, null)], ["2 tasks", "1 task in Website", "2,000 tasks"]);
  });

  test("a new task goes to the view's sole project and cycle", () => {
    assert.deepEqual(inherited(spec({ field: "project", in_: ["p1"] }, { field: "cycle", in_: ["c2"] })), { projectId: "p1", cycleId: "c2" });
    assert.deepEqual(inherited(spec({ field: "project", in_: ["p1", "p2"] })), { projectId: null, cycleId: null });
  });
});
