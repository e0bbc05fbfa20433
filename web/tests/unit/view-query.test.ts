import assert from "node:assert/strict";
import { describe, test } from "node:test";
import { defaultSpec } from "../../src/store";
import type { Issue, ViewSpec } from "../../src/types";
import { clearableCount, clearFilters, mayMove, runSpec, setText, specsDiffer, toggledSort, toggleValue } from "../../src/views/view-query";
import { issueRecord } from "./records";

describe("editing the view query", () => {
  test("priority chips build one clause, in the order pressed, and drop it when empty", () => {
    let spec = defaultSpec();
    const steps: [string, unknown][] = [
      ["high", [{ field: "priority", in_: ["high"] }]],
      ["urgent", [{ field: "priority", in_: ["high", "urgent"] }]],
      ["high", [{ field: "priority", in_: ["urgent"] }]],
      ["urgent", []],
    ];
    for (const [value, filters] of steps) {
      spec = toggleValue(spec, "priority", value);
      assert.deepEqual(spec.filters, filters, `after ${value}`);
    }
  });

  test("a changed clause moves to the end; other clauses stay", () => {
    let spec: ViewSpec = { ...defaultSpec(), filters: [{ field: "priority", in_: ["low"] }, { field: "project", in_: ["p1"] }] };
    spec = toggleValue(spec, "priority", "high");
    assert.deepEqual(spec.filters, [
      { field: "project", in_: ["p1"] },
      { field: "priority", in_: ["low", "high"] },
    ]);
  });

  test("the text clause keeps what was typed, and blank text removes it", () => {
    const typed = setText(defaultSpec(), " fix ");
    assert.deepEqual(typed.filters, [{ field: "text", query: " fix " }]);
    assert.deepEqual(setText(typed, "   ").filters, []);
  });

  test("clear counts the clauses other than the text and keeps the text", () => {
    const spec: ViewSpec = {
      ...defaultSpec(),
      filters: [
        { field: "priority", in_: ["urgent"] },
        { field: "text", query: "fix" },
        { field: "project", in_: ["p1"] },
      ],
    };
    assert.equal(clearableCount(spec), 2);
    assert.deepEqual(clearFilters(spec).filters, [{ field: "text", query: "fix" }]);
  });

  test("run_view shows empty groups only on a board grouped by column", () => {
    const table: [string, string, boolean][] = [
      ["board", "state", true],
      ["board", "assignee", false],
      ["list", "state", false],
    ];
    for (const [layout, groupBy, shows] of table) {
      const spec = runSpec({ ...defaultSpec(), groupBy, showEmptyGroups: !shows }, layout);
      assert.equal(spec.showEmptyGroups, shows, `${layout} by ${groupBy}`);
      assert.equal(spec.layout, layout);
    }
  });

  test("a header sort turns ascending to descending on the same field only", () => {
    const ascending = { ...defaultSpec(), sortBy: "title" };
    assert.equal(toggledSort(ascending, "title").sortDirection, "descending");
    assert.deepEqual(
      [toggledSort({ ...ascending, sortDirection: "descending" }, "title").sortDirection, toggledSort(ascending, "priority").sortDirection],
      ["ascending", "ascending"],
    );
  });
});

describe("whether filters changed", () => {
  const saved = {
    id: "v1",
    name: "Mine",
    filters: [{ in_: ["urgent"], field: "priority" }],
    showEmptyGroups: true,
    sortDirection: "ascending",
    sortBy: "manual",
    groupBy: "state",
    layout: "board",
    ownerId: "u1",
  };
  const active: ViewSpec = { ...defaultSpec(), filters: [{ field: "priority", in_: ["urgent"] }] };

  test("key order and the view's own keys mean nothing", () => {
    assert.equal(specsDiffer(saved as never, active), false);
  });

  test("a different value or list order differs", () => {
    assert.equal(specsDiffer(saved as never, toggleValue(active, "priority", "high")), true);
    const twoThenOne = { ...saved, filters: [{ field: "priority", in_: ["low", "urgent"] }] };
    const oneThenTwo: ViewSpec = { ...active, filters: [{ field: "priority", in_: ["urgent", "low"] }] };
    assert.equal(specsDiffer(twoThenOne as never, oneThenTwo), true);
  });
});

describe("whether a changed task may move in the view", () => {
  const was: Issue = issueRecord({ id: "t", teamId: "eng", number: 1, title: "Old", stateId: "todo", priority: "low", position: "a0", updatedAt: "1" });
  const board = defaultSpec();
  const cases: [string, ViewSpec, Partial<Issue>, boolean][] = [
    ["a new title on a board ordered by hand stays put", board, { title: "New", updatedAt: "2" }, false],
    ["a new column on a board grouped by column moves", board, { stateId: "done" }, true],
    ["a new position moves it within the column", board, { position: "b0" }, true],
    ["archiving takes it out of any view", board, { archivedAt: "2026-01-01T00:00:00Z" }, true],
    ["a new priority moves it only where priority is read", board, { priority: "high" }, false],
    ["grouped by priority", { ...board, groupBy: "priority" }, { priority: "high" }, true],
    ["filtered by priority", { ...board, filters: [{ field: "priority", in_: ["low"] }] }, { priority: "high" }, true],
    ["a new title under a text search", { ...board, filters: [{ field: "text", query: "old" }] }, { title: "New" }, true],
    ["any change when sorted by the last change", { ...board, sortBy: "updated" }, { title: "New", updatedAt: "2" }, true],
    ["a cleared owner equals an absent one", { ...board, groupBy: "assignee" }, { assigneeId: null }, false],
  ];
  for (const [name, spec, change, moves] of cases) {
    test(name, () => assert.equal(mayMove(spec, was, { ...was, ...change }), moves));
  }
  test("a task the view has not seen may always move", () => assert.equal(mayMove(board, null, was), true));
});
