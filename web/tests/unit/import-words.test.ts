import assert from "node:assert/strict";
import { test } from "node:test";
import { guessColumn, sourceName, summary, type ImportPreview } from "../../src/panels/import-words";

const preview = (source: string, tasks: number, skipped: number): ImportPreview => ({
  source,
  tasks: Array(tasks).fill({}),
  skipped: Array.from({ length: skipped }, (_, i) => ({ row: i + 2, reason: "x" })),
  statuses: [],
  ignoredColumns: [],
});

test("what a preview would do, in one sentence", () => {
  const cases: [ImportPreview, string][] = [
    [preview("jira", 1, 0), "Ready to bring in 1 task from Jira."],
    [preview("unknown", 3, 0), "Ready to bring in 3 tasks."],
    [preview("linear", 0, 2), "Nothing to bring in from Linear."],
    [preview("asana", 2, 1), "Ready to bring in 2 tasks from Asana. 1 row could not be read."],
    [preview("plane", 5, 7), "Ready to bring in 5 tasks from Plane. 7 rows could not be read."],
  ];
  for (const [p, words] of cases) assert.equal(summary(p), words);
  assert.deepEqual(["linear", "jira", "csv"].map(sourceName), ["Linear", "Jira", "that file"]);
});

test("a status lands in the column of its name, else of the kind its word suggests", () => {
  const columns = [
    { id: "todo", name: "Todo", kind: "unstarted" },
    { id: "done-named", name: "Done", kind: "started" },
    { id: "later", name: "Later", kind: "backlog" },
    { id: "shipped", name: "Finished", kind: "completed" },
    { id: "also", name: "Closed out", kind: "completed" },
  ];
  const cases: [string, string | null][] = [
    ["Done", "done-named"],
    ["SHIPPED", "shipped"],
    ["icebox", "later"],
    ["In Review", "done-named"],
    ["Won't do", null],
    ["Whatever", "todo"],
  ];
  for (const [status, id] of cases) assert.equal(guessColumn(status, columns), id, status);
  assert.equal(guessColumn("todo", []), null);
});
