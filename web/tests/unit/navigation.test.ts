import assert from "node:assert/strict";
import { beforeEach, describe, test } from "node:test";
import * as store from "../../src/store";
import type { Issue, ViewGroup } from "../../src/types";
import { refreshView as refreshWith } from "../../src/views/navigation";
import { installFakeShell, type FakeShell } from "./fake-shell";
import { issueRecord, teamRecord, workspaceRecord } from "./records";

const task = (id: string, teamId: string): Issue => issueRecord({ id, teamId, number: 1, title: id, stateId: "s1", priority: "none" });
const answer = (...tasks: Issue[]): ViewGroup[] => [{ key: "s1", label: "Todo", color: "#888", stateKind: "unstarted", issues: tasks }];

// run_view answers when the test says so, in any order.
function heldViews(shell: FakeShell) {
  const held: { args: Record<string, unknown>; release: (groups: ViewGroup[]) => void }[] = [];
  shell.handlers.set("run_view", (args) => new Promise((resolve) => held.push({ args, release: resolve })));
  return held;
}

const settle = async () => {
  for (let i = 0; i < 10; i++) await Promise.resolve();
};

describe("late view answers", () => {
  let drawn: string[][];
  let toasts: string[];
  beforeEach(() => {
    store.reset();
    store.patch({
      workspace: workspaceRecord("w1", "Home"),
      teams: [
        teamRecord("a", "A", "A"),
        teamRecord("b", "B", "B"),
      ],
      activeTeam: "a",
      spec: store.defaultSpec(),
    });
    drawn = [];
    toasts = [];
    // What the view would draw: every landed answer is a change of the groups.
    store.subscribe(["groups"], () => void drawn.push(store.get().groups.flatMap((g) => g.issues.map((i) => i.id))));
  });
  const refreshView = () => refreshWith((m) => void toasts.push(m));

  test("an answer for the previous team is dropped when it lands after the switch", async () => {
    const held = heldViews(installFakeShell());
    const first = refreshView();
    store.patch({ activeTeam: "b" });
    const second = refreshView();
    await settle();
    assert.deepEqual(
      held.map((h) => h.args.teamId),
      ["a", "b"],
    );
    held[1]!.release(answer(task("b1", "b")));
    held[0]!.release(answer(task("a1", "a")));
    await Promise.all([first, second]);
    assert.deepEqual(drawn, [["b1"]]);
    assert.deepEqual(
      store.get().groups.flatMap((g) => g.issues.map((i) => i.id)),
      ["b1"],
    );
  });

  test("an answer for an older filter of the same team never replaces a newer one", async () => {
    const held = heldViews(installFakeShell());
    const older = refreshView();
    store.patch({ spec: { ...store.defaultSpec(), filters: [{ field: "text", query: "fix" }] } });
    const newer = refreshView();
    await settle();
    held[1]!.release(answer(task("fix1", "a")));
    held[0]!.release(answer(task("all1", "a"), task("fix1", "a")));
    await Promise.all([older, newer]);
    assert.deepEqual(drawn, [["fix1"]]);
  });

  test("a failed run keeps the drawn groups and says so once", async () => {
    const shell = installFakeShell();
    store.patch({ groups: answer(task("kept", "a")) });
    drawn = [];
    shell.handlers.set("run_view", () => Promise.reject({ code: "database-error", message: "disk" }));
    shell.handlers.set("log_js_error", () => null);
    await refreshView();
    assert.deepEqual(drawn, []);
    assert.deepEqual(toasts, ["Couldn't load that view."]);
    assert.equal(store.get().groups[0]!.issues[0]!.id, "kept");
  });
});
