import assert from "node:assert/strict";
import { describe, test } from "node:test";
import { connectorsMessage, createSyncNotices, joinNames } from "../../src/notices";
import type { SyncHealth } from "../../src/types";

describe("sync toasts", () => {
  const run = (states: (SyncHealth | null)[]) => {
    const shown: [string, number | undefined][] = [];
    const notice = createSyncNotices((message, ms) => shown.push([message, ms]));
    for (const s of states) notice(s);
    return shown;
  };
  const h = (state: SyncHealth["state"], message: string | null = null): SyncHealth => ({ state, message });

  test("trouble is told once, and its end once", () => {
    assert.deepEqual(run([h("error", "server said no"), h("error", "again"), h("signed-out"), h("ok"), h("ok")]), [
      ["Sync is paused: server said no", 6000],
      ["Syncing again.", undefined],
    ]);
  });

  const cases: [string, (SyncHealth | null)[], string[]][] = [
    ["signed out", [h("signed-out")], ["Sync is paused: sign in again from Account to carry on."]],
    ["an error without a message", [h("error", "")], ["Sync is paused."]],
    ["offline and idle say nothing", [h("offline"), h("idle"), null, h("ok")], []],
    ["trouble after recovery is told again", [h("error", "a"), h("ok"), h("error", "b")], ["Sync is paused: a", "Syncing again.", "Sync is paused: b"]],
  ];
  for (const [name, states, messages] of cases) {
    test(name, () => assert.deepEqual(run(states).map(([m]) => m), messages));
  }
});

describe("the connectors toast", () => {
  test("names joined with commas and a final and", () => {
    assert.deepEqual([[], ["A"], ["A", "B"], ["A", "B", "C"]].map(joinNames), ["", "A", "A and B", "A, B and C"]);
  });

  test("distinct restart sentences in first-seen order", () => {
    const restart = "Restart it to pick up the change.";
    assert.equal(
      connectorsMessage([
        { name: "Claude Desktop", was: "/old/wenlo-mcp", restart: "Quit Claude Desktop and open it again." },
        { name: "Codex", was: "/old", restart },
        { name: "Gemini CLI", was: "/old", restart },
      ]),
      "Claude Desktop, Codex and Gemini CLI now point at this Wenlo. Quit Claude Desktop and open it again. " + restart,
    );
    assert.equal(connectorsMessage([]), null);
    assert.equal(connectorsMessage(null), null);
  });
});
