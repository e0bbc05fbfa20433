import assert from "node:assert/strict";
import { test } from "node:test";
import { byIssue, folderName } from "../../src/panels/commit-words";

test("a folder's last part, separators of either kind, a trailing one ignored", () => {
  const cases: [string, string][] = [
    ["/home/ada/code/wenlo", "wenlo"],
    ["/home/ada/code/wenlo/", "wenlo"],
    ["C:\\work\\app\\", "app"],
    ["", ""],
    ["/", ""],
  ];
  for (const [path, name] of cases) assert.equal(folderName(path), name, path);
});

test("a commit naming two tasks is listed under both, references in the order first seen", () => {
  const commit = (hash: string) => ({ hash, subject: hash, author: "Ada", at: "2026-03-01T09:00:00Z" });
  const grouped = byIssue([
    { commit: commit("c1"), references: ["PRD-2", "PRD-1"] },
    { commit: commit("c2"), references: ["PRD-1"] },
    { commit: commit("c3"), references: [] },
  ]);
  assert.deepEqual([...grouped].map(([ref, list]) => [ref, list.map((c) => c.hash)]), [
    ["PRD-2", ["c1"]],
    ["PRD-1", ["c1", "c2"]],
  ]);
});
