import assert from "node:assert/strict";
import { beforeEach, describe, test } from "node:test";
import { queue, send, sendWaiting, shownText } from "../../src/panels/detail/descriptions";
import { cycleChoices } from "../../src/panels/detail/fields";
import { storedLink, wording } from "../../src/panels/detail/links";
import { percentDone } from "../../src/panels/detail/subtasks";
import * as store from "../../src/store";
import type { Cycle, LinkKind } from "../../src/types";
import { installFakeShell, type FakeShell } from "./fake-shell";
import { cycleRecord } from "./records";

describe("description saves", () => {
  let shell: FakeShell;
  let toasts: string[];
  const toast = (text: string) => void toasts.push(text);
  const sent = () =>
    shell.calls
      .map((c) => c.args.args as { id: string; description: string })
      .filter((args) => args?.id === task)
      .map((args) => args.description);
  let taskNumber = 0;
  let task: string;

  beforeEach(() => {
    store.reset();
    shell = installFakeShell();
    toasts = [];
    // Entries live as long as the page: a task of its own per test.
    task = `t${++taskNumber}`;
    shell.handlers.set("update_issue", (args) => {
      const { id, description } = args.args as { id: string; description: string };
      return { id, teamId: "eng", number: 1, title: "x", stateId: "todo", priority: "none", description };
    });
  });

  test("a burst of typing sends its last text once, when sent", async () => {
    shownText(task, "");
    for (const text of ["H", "He", "Hello"]) queue(task, text, 800, toast);
    assert.deepEqual(sent(), []);
    await sendWaiting(toast);
    assert.deepEqual(sent(), ["Hello"]);
    assert.equal(store.issueById(task)?.description, "Hello");
  });

  test("text equal to the stored text sends nothing", async () => {
    shownText(task, "Same");
    queue(task, "Same", 0, toast);
    await send(task, toast);
    assert.deepEqual(sent(), []);
  });

  test("a failed save keeps the words, shows them and sends them again on the next send", async () => {
    shownText(task, "Old");
    shell.handlers.set("update_issue", () => {
      throw { code: "database-error", message: "disk full" };
    });
    queue(task, "New words", 0, toast);
    await send(task, toast);
    assert.deepEqual(toasts, ["That description didn't save."]);
    // A redraw from an answer that still holds the old text keeps the words.
    assert.equal(shownText(task, "Old"), "New words");
    shell.handlers.set("update_issue", (args) => ({ ...(args.args as object), description: "New words" }));
    await sendWaiting(toast);
    assert.deepEqual(sent(), ["New words", "New words"]);
    assert.equal(shownText(task, "New words"), "New words");
  });

  test("a refusal shows the command's own sentence", async () => {
    shownText(task, "");
    shell.handlers.set("update_issue", () => {
      throw { code: "forbidden", message: "Guests can't change tasks." };
    });
    queue(task, "x", 0, toast);
    await send(task, toast);
    assert.deepEqual(toasts, ["Guests can't change tasks."]);
  });

  test("saves of one task run one at a time and land in order", async () => {
    shownText(task, "");
    const order: string[] = [];
    let inFlight = 0;
    shell.handlers.set("update_issue", async (args) => {
      const { id, description } = args.args as { id: string; description: string };
      if (id !== task) return { ...(args.args as object) };
      inFlight += 1;
      assert.equal(inFlight, 1, "two saves of one task overlapped");
      order.push(`start ${description}`);
      await new Promise((r) => setTimeout(r, description === "first" ? 30 : 1));
      order.push(`end ${description}`);
      inFlight -= 1;
      return { ...(args.args as object) };
    });
    queue(task, "first", 0, toast);
    queue(task, "second", 0, toast);
    // While they are in flight the field shows the newest words.
    assert.equal(shownText(task, ""), "second");
    await send(task, toast);
    assert.deepEqual(order, ["start first", "end first", "start second", "end second"]);
  });
});

describe("links", () => {
  const cases: [LinkKind, { from: string; to: string; kind: string }][] = [
    ["blocked_by", { from: "other", to: "self", kind: "blocks" }],
    ["blocks", { from: "self", to: "other", kind: "blocks" }],
    ["relates", { from: "self", to: "other", kind: "relates" }],
    ["duplicates", { from: "self", to: "other", kind: "duplicates" }],
  ];
  for (const [kind, stored] of cases) test(`${kind} is stored as ${stored.from} ${stored.kind} ${stored.to}`, () => assert.deepEqual(storedLink("self", "other", kind), stored));

  test("each stored link is worded from this task's end", () => {
    store.reset();
    store.patch({
      terms: new Map(
        [
          ["blocks", "Blocks"],
          ["blockedBy", "Blocked by"],
          ["relates", "Related to"],
          ["duplicates", "Duplicate of"],
        ].map(([key, word]) => [key, { key, singular: word, plural: word }]),
      ),
    });
    const worded: [LinkKind, boolean, string][] = [
      ["blocks", false, "Blocks"],
      ["blocks", true, "Blocked by"],
      ["duplicates", true, "Duplicate of"],
      ["relates", true, "Related to"],
      ["blocked_by", false, "Related to"],
    ];
    for (const [kind, inbound, words] of worded) assert.equal(wording({ kind, inbound }), words, `${kind} inbound=${inbound}`);
  });
});

describe("cycles offered", () => {
  const cycles: Cycle[] = [
    cycleRecord({ id: "c1", number: 1, completedAt: "2026-01-01T00:00:00Z" }),
    cycleRecord({ id: "c2", number: 2, completedAt: "2026-02-01T00:00:00Z" }),
    cycleRecord({ id: "c3", number: 3, completedAt: null }),
    cycleRecord({ id: "c4", number: 4 }),
  ];
  const cases: [string, string | null, string[]][] = [
    ["open cycles only for a task in none", null, ["c3", "c4"]],
    ["the task's own completed cycle stays offered", "c2", ["c2", "c3", "c4"]],
    ["a task in an open cycle", "c3", ["c3", "c4"]],
  ];
  for (const [name, current, ids] of cases) test(name, () => assert.deepEqual(cycleChoices(cycles, current).map((c) => c.id), ids));
});

describe("sub-task progress", () => {
  const cases: [number, number, number][] = [
    [0, 0, 0],
    [1, 3, 33],
    [2, 3, 67],
    [3, 3, 100],
  ];
  for (const [done, total, percent] of cases) test(`${done}/${total} → ${percent}%`, () => assert.equal(percentDone(done, total), percent));
});
