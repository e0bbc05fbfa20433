import assert from "node:assert/strict";
import { beforeEach, describe, test } from "node:test";
import * as store from "../../src/store";
import type { Issue, ViewGroup } from "../../src/types";
import { groupRecord, issueRecord } from "./records";

const task = (id: string, extra: Partial<Issue> = {}): Issue => issueRecord({ id, teamId: "eng", number: 1, title: id, stateId: "todo", priority: "none", ...extra });
const group = (key: string, issues: Issue[]): ViewGroup => groupRecord(key, issues);
const drawn = () => store.get().groups.map((g) => `${g.key}:${g.issues.map((i) => i.id).join(",")}`);
const turn = () => new Promise((r) => setTimeout(r, 0));

beforeEach(() => store.reset());

describe("patch tells what it changed", () => {
  test("only the keys whose value changed by identity, to their subscribers only", () => {
    const list = [task("a")];
    store.patch({ issues: list, layout: "board" });
    const heard: string[][] = [];
    store.subscribe(["issues", "groups"], (changed) => heard.push([...changed].sort()));
    const other: string[][] = [];
    store.subscribe(["theme"], (changed) => other.push([...changed]));

    assert.deepEqual(store.patch({ issues: list, layout: "board" }), []);
    assert.deepEqual(store.patch({ issues: [...list], layout: "list" }), ["issues", "layout"]);
    assert.deepEqual(heard, [["issues", "layout"]]);
    assert.deepEqual(other, []);
  });

  test("a listener sees the cache before the patch and after it", () => {
    store.patch({ layout: "board" });
    const seen: string[] = [];
    store.subscribe(["layout"], (_changed, before) => seen.push(`${before.layout}->${store.get().layout}`));
    store.patch({ layout: "list" });
    assert.deepEqual(seen, ["board->list"]);
  });

  test("an unsubscribed listener hears nothing more, even when dropped in the same round", () => {
    const heard: string[] = [];
    let offSecond = () => undefined as void;
    const offFirst = store.subscribe(["layout"], () => {
      heard.push("first");
      offSecond();
    });
    offSecond = store.subscribe(["layout"], () => void heard.push("second"));
    store.patch({ layout: "list" });
    offFirst();
    store.patch({ layout: "table" });
    assert.deepEqual(heard, ["first"]);
  });

  test("watch gives one call for the patches of one turn, with every changed key and the first before", async () => {
    store.patch({ layout: "board" });
    const calls: { keys: string[]; was: string }[] = [];
    const off = store.watch(["layout", "spec", "groups"], (changed, before) => calls.push({ keys: [...changed].sort(), was: before.layout }));
    store.patch({ layout: "list" });
    store.patch({ spec: store.defaultSpec() });
    store.patch({ layout: "table" });
    assert.equal(calls.length, 0, "not before the turn ends");
    await turn();
    assert.deepEqual(calls, [{ keys: ["layout", "spec"], was: "board" }]);
    off();
    store.patch({ layout: "board" });
    await turn();
    assert.equal(calls.length, 1, "a disposed watch is quiet, even with a call queued");
  });
});

describe("placeInGroup: the drawn side of a move on a board grouped by column", () => {
  const cases: { name: string; to: string; at: { after?: string | null; before?: string | null }; want: string[] }[] = [
    { name: "in front of `before`", to: "done", at: { before: "d2" }, want: ["todo:b", "done:d1,a,d2"] },
    { name: "behind `after`", to: "done", at: { after: "d1" }, want: ["todo:b", "done:d1,a,d2"] },
    { name: "`before` wins over `after`", to: "done", at: { after: "d2", before: "d1" }, want: ["todo:b", "done:a,d1,d2"] },
    { name: "at the end with neither", to: "done", at: {}, want: ["todo:b", "done:d1,d2,a"] },
    { name: "within its own group", to: "todo", at: { after: "b" }, want: ["todo:b,a", "done:d1,d2"] },
    { name: "nowhere when no group has the key", to: "gone", at: {}, want: ["todo:a,b", "done:d1,d2"] },
  ];
  for (const c of cases) {
    test(c.name, () => {
      store.patch({ groups: [group("todo", [task("a"), task("b")]), group("done", [task("d1"), task("d2")])] });
      store.placeInGroup(task("a", { stateId: c.to }), c.to, c.at);
      assert.deepEqual(drawn(), c.want);
    });
  }

  test("groups the task was in nor joins keep their identity", () => {
    const untouched = group("other", [task("x")]);
    store.patch({ groups: [group("todo", [task("a")]), untouched, group("done", [])] });
    store.placeInGroup(task("a"), "done");
    assert.equal(store.get().groups[1], untouched);
  });
});

describe("landView keeps what did not change", () => {
  test("a task answered as cached stays the same object, in the groups too; a changed one is replaced", () => {
    const a = task("a");
    const b = task("b");
    store.patch({ issues: [a, b] });
    store.landView([group("todo", [{ ...a }, { ...b, title: "renamed" }])]);
    const [landed] = store.get().groups;
    assert.equal(landed!.issues[0], a);
    assert.equal(store.get().issues[0], a);
    assert.equal(landed!.issues[1]!.title, "renamed");
    assert.equal(store.get().issues[1], landed!.issues[1]);
  });

  test("an answer equal to the cache changes no task list", () => {
    const list = [task("a"), task("b")];
    store.patch({ issues: list });
    const changed = new Set<string>();
    store.subscribe(["issues", "groups"], (keys) => keys.forEach((k) => changed.add(k)));
    store.landView([group("todo", list.map((i) => ({ ...i })))]);
    assert.equal(store.get().issues, list);
    assert.deepEqual([...changed], ["groups"]);
  });
});
