import assert from "node:assert/strict";
import { beforeEach, describe, test } from "node:test";
import { moveIssue as moveWith } from "../../src/actions/tasks";
import * as store from "../../src/store";
import type { Issue } from "../../src/types";
import { installFakeShell, type FakeShell } from "./fake-shell";
import { issueRecord } from "./records";

const task = (id: string, stateId = "todo"): Issue => issueRecord({ id, teamId: "eng", number: 1, title: id, stateId, priority: "none" });

// Answers of `move_issue` that the test settles by hand, in any order.
interface Pending {
  args: { id: string; stateId: string };
  settle(ok: boolean): void;
}

let shell: FakeShell;
let pending: Pending[];
let said: string[];

beforeEach(() => {
  shell = installFakeShell();
  pending = [];
  said = [];
  shell.handlers.set(
    "move_issue",
    (args) =>
      new Promise((resolve, reject) => {
        const move = (args as { args: Pending["args"] }).args;
        pending.push({ args: move, settle: (ok) => (ok ? resolve({ ...task(move.id), stateId: move.stateId }) : reject({ code: "conflict", message: "Locked." })) });
      }),
  );
  shell.handlers.set("log_js_error", () => null);
  store.reset();
  store.patch({ issues: [task("a"), task("b"), task("c")] });
});

const moveIssue = (move: Parameters<typeof moveWith>[0], onLanded: Parameters<typeof moveWith>[1]) => moveWith(move, onLanded, (m) => void said.push(m));
const flush = () => new Promise((r) => setTimeout(r, 0));
const stateOf = (id: string) => store.issueById(id)?.stateId;
const order = () => store.get().issues.map((i) => i.id);

describe("moving a task", () => {
  test("the cache moves at once and the answer lands", async () => {
    const landed: string[] = [];
    const done = moveIssue({ id: "a", stateId: "done", after: "c", before: null }, (i) => void landed.push(i.stateId));
    assert.equal(stateOf("a"), "done");
    assert.deepEqual(order(), ["b", "c", "a"]);
    await flush();
    pending[0]!.settle(true);
    assert.deepEqual(await done, { issue: { ...task("a"), stateId: "done" }, saved: true });
    assert.deepEqual(landed, ["done", "done"]);
  });

  test("a refusal puts the task back in its place and says why", async () => {
    const done = moveIssue({ id: "a", stateId: "done", after: "c", before: null }, () => undefined);
    await flush();
    pending[0]!.settle(false);
    const outcome = await done;
    assert.equal(outcome?.saved, false);
    assert.equal(stateOf("a"), "todo");
    assert.deepEqual(order(), ["a", "b", "c"]);
    assert.deepEqual(said, ["Locked."]);
  });

  // Two moves of one task whose answers come back in the wrong order: the
  // older answer, whatever it says, must not undo the newer move.
  const lateAnswers: { name: string; olderOk: boolean }[] = [
    { name: "a late success of an older move is dropped", olderOk: true },
    { name: "a late refusal of an older move puts nothing back", olderOk: false },
  ];
  for (const c of lateAnswers) {
    test(c.name, async () => {
      const older = moveIssue({ id: "b", stateId: "done", after: null, before: null }, () => undefined);
      const newer = moveIssue({ id: "b", stateId: "doing", after: null, before: null }, () => undefined);
      await flush();
      pending[1]!.settle(true);
      assert.equal((await newer)?.issue.stateId, "doing");
      pending[0]!.settle(c.olderOk);
      assert.equal(await older, null);
      assert.equal(stateOf("b"), "doing");
      assert.deepEqual(said, []);
    });
  }

  test("an uncached task is not moved and nothing is asked", async () => {
    assert.equal(await moveIssue({ id: "zz", stateId: "done", after: null, before: null }, () => assert.fail("drawn")), null);
    assert.deepEqual(shell.names(), []);
  });
});
