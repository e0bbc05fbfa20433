import assert from "node:assert/strict";
import { describe, test } from "node:test";
import { branchState, entryLength, spoken, stateClass } from "../../src/panels/detail/sections";
import type { BranchInfo, TimeEntry } from "../../src/types";

describe("time in words", () => {
  const cases: [number, string | undefined, string][] = [
    [59, undefined, "59m"],
    [60, undefined, "1h"],
    [61, undefined, "1h 1m"],
    [125, undefined, "2h 5m"],
    [1440, undefined, "24h"],
    [0, "none yet", "none yet"],
    [0, undefined, "0m"],
    [1, "none yet", "1m"],
  ];
  for (const [minutes, zero, words] of cases) {
    test(`${minutes} minutes${zero ? ` (empty reads "${zero}")` : ""} read "${words}"`, () => assert.equal(spoken(minutes, zero), words));
  }

  const start = "2026-03-02T09:00:00Z";
  const entries: [string, string | null | undefined, string][] = [
    ["a finished entry of 20 seconds", "2026-03-02T09:00:20Z", "under a minute"],
    ["30 seconds round up", "2026-03-02T09:00:30Z", "1m"],
    ["an hour and a half", "2026-03-02T10:30:00Z", "1h 30m"],
    ["an end before its start never reads below nothing", "2026-03-02T08:50:00Z", "under a minute"],
    ["no end is a running entry", undefined, "running"],
    ["a null end is a running entry", null, "running"],
  ];
  for (const [name, endedAt, words] of entries) {
    test(name, () => assert.equal(entryLength({ id: "t", userId: "u", startedAt: start, endedAt: endedAt ?? null } as TimeEntry), words));
  }
});

describe("a branch's standing", () => {
  const branch = (over: Partial<BranchInfo>): BranchInfo => ({ name: "eng-1", at: "", published: true, ahead: 0, behind: 0, orphaned: false, ...over });
  const cases: [string, Partial<BranchInfo>, string, string][] = [
    ["orphaned beats everything", { orphaned: true, published: false, ahead: 3, behind: 2 }, "Its remote branch is gone — probably merged", "is-gone"],
    ["never pushed, whatever it counts", { published: false, ahead: 2 }, "Never pushed", "is-waiting"],
    ["ahead and behind", { ahead: 2, behind: 1 }, "2 to push, 1 to pull", "is-waiting"],
    ["one ahead", { ahead: 1 }, "1 commit not pushed", "is-waiting"],
    ["several ahead", { ahead: 4 }, "4 commits not pushed", "is-waiting"],
    ["only behind waits on nothing here", { behind: 3 }, "3 behind", "is-clear"],
    ["in step", {}, "Pushed and in step", "is-clear"],
  ];
  for (const [name, over, words, cls] of cases) {
    test(name, () => {
      assert.equal(branchState(branch(over)), words);
      assert.equal(stateClass(branch(over)), cls);
    });
  }
});
