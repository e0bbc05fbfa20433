import assert from "node:assert/strict";
import { describe as group, test } from "node:test";
import { describe, putBackText, saidChange } from "../../src/panels/recent-changes";
import { ago, detail, sentence } from "../../src/panels/updates";
import type { Activity, ChangeSession, Notification } from "../../src/types";

const update = (kind: string, extra: Record<string, unknown> = {}): Notification => ({
  id: "n1",
  issueId: "i1",
  issueReference: "ENG-4",
  issueTitle: "Fix the login page",
  actorName: "Bea Lund",
  kind,
  createdAt: "2026-03-02T09:00:00Z",
  readAt: null,
  ...extra,
}) as Notification;

group("an update's sentence and detail", () => {
  const cases: { name: string; update: Notification; sentence: string; detail: string | null }[] = [
    { name: "assigned", update: update("assigned"), sentence: "Bea Lund gave you", detail: null },
    { name: "unassigned", update: update("unassigned"), sentence: "Bea Lund took back", detail: null },
    { name: "commented, with its excerpt", update: update("commented", { excerpt: "Looks done to me" }), sentence: "Bea Lund said something on", detail: "Looks done to me" },
    { name: "commented with an empty excerpt", update: update("commented", { excerpt: "" }), sentence: "Bea Lund said something on", detail: null },
    { name: "completed", update: update("completed"), sentence: "Bea Lund finished", detail: null },
    { name: "moved, with its column", update: update("stateChanged", { to: "In review" }), sentence: "Bea Lund moved", detail: "to In review" },
    { name: "moved with no column named", update: update("stateChanged", { to: "" }), sentence: "Bea Lund moved", detail: null },
    { name: "a kind this window does not know", update: update("mentioned", { excerpt: "ignored" }), sentence: "Bea Lund changed", detail: null },
    { name: "a kind named like an object's own key", update: update("constructor"), sentence: "Bea Lund changed", detail: null },
    { name: "nobody named", update: update("assigned", { actorName: null }), sentence: "Someone gave you", detail: null },
    { name: "an empty name", update: update("completed", { actorName: "" }), sentence: "Someone finished", detail: null },
  ];
  for (const c of cases) {
    test(c.name, () => {
      assert.equal(sentence(c.update), c.sentence);
      assert.equal(detail(c.update), c.detail);
    });
  }
});

group("how long ago", () => {
  const now = Date.parse("2026-03-20T12:00:00Z");
  const before = (seconds: number) => new Date(now - seconds * 1000).toISOString();
  const cases: [string, number, string][] = [
    ["a clock ahead of this one", -300, "just now"],
    ["59 seconds", 59, "just now"],
    ["59.5 seconds rounds to a minute", 59.5, "1m ago"],
    ["89 seconds", 89, "1m ago"],
    ["59 minutes 29 seconds", 59 * 60 + 29, "59m ago"],
    ["59 minutes 30 seconds is an hour", 59 * 60 + 30, "1h ago"],
    ["23 hours", 23 * 3600, "23h ago"],
    ["23 and a half hours is a day", 23.5 * 3600, "1d ago"],
    ["six days", 6 * 86400, "6d ago"],
    ["six and a half days is a week", 6.5 * 86400, "1w ago"],
    ["four weeks", 28 * 86400, "4w ago"],
  ];
  for (const [name, seconds, words] of cases) test(name, () => assert.equal(ago(before(seconds), now), words));

  test("from four and a half weeks on, the month and the day", () => {
    const words = ago("2026-02-12T09:00:00Z", now);
    assert.match(words, /Feb/);
    assert.match(words, /\b12\b/);
    assert.doesNotMatch(words, /ago|2026/);
  });
});

// Any kind, the unknown ones too.
const entry = (kind: string, extra: Record<string, unknown> = {}): Activity => ({ id: "a1", issueId: "i1", actorId: "u1", kind, createdAt: "2026-03-02T09:00:00Z", ...extra }) as Activity;

group("a change in words", () => {
  const cases: [string, Activity, string][] = [
    ["filed", entry("created"), "filed it"],
    ["moved", entry("stateChanged", { from: "Todo", to: "Done" }), "moved it to Done"],
    ["priority, in the screen's words", entry("priorityChanged", { to: "urgent" }), "set priority to Urgent"],
    ["priority high reads Important", entry("priorityChanged", { from: "none", to: "high" }), "set priority to Important"],
    ["priority taken away", entry("priorityChanged", { from: "high", to: "none" }), "cleared the priority"],
    ["renamed", entry("titleChanged", { from: "a", to: "b" }), "renamed it"],
    ["given an owner", entry("assigneeChanged", { to: "u2" }), "assigned it"],
    ["owner taken away", entry("assigneeChanged", { from: "u2", to: null }), "unassigned it"],
    ["put in a project", entry("projectChanged", { to: "Website" }), "filed it in Website"],
    ["taken out of its project", entry("projectChanged", { from: "Website" }), "took it out of its project"],
    ["archived", entry("archived"), "archived it"],
    ["brought back", entry("unarchived"), "brought it back"],
    ["tagged", entry("labelAdded", { label: "Bug" }), "tagged it Bug"],
    ["untagged", entry("labelRemoved", { label: "Bug" }), "removed the Bug tag"],
    ["a due date: any other kind", entry("dueDateChanged", { to: "2026-04-01" }), "changed it"],
    ["a kind named like an object's own key", entry("toString"), "changed it"],
  ];
  for (const [name, change, words] of cases) test(name, () => assert.equal(saidChange(change), words));
});

group("a batch's heading", () => {
  const session = (via: string, entries: number): ChangeSession => ({
    actorId: "u1",
    via,
    startedAt: "2026-03-02T08:00:00Z",
    endedAt: "2026-03-02T09:00:00Z",
    entries: Array.from({ length: entries }, (_, i) => entry("created", { id: `a${i}` })),
    reversible: 0,
  });
  const cases: [string, ChangeSession, boolean, string][] = [
    ["the user's own, by hand", session("app", 3), true, "You — 3 changes"],
    ["an assistant acting for the user is not the user", session("assistant", 3), true, "An assistant — 3 changes"],
    ["an assistant of somebody else", session("assistant", 2), false, "An assistant — 2 changes"],
    ["somebody else by hand", session("app", 2), false, "Somebody else — 2 changes"],
    ["one change", session("app", 1), true, "You — 1 change"],
  ];
  for (const [name, s, mine, words] of cases) test(name, () => assert.equal(describe(s, mine), words));

  test("the undo button promises only what can be put back", () => {
    assert.deepEqual([1, 4].map(putBackText), ["Put 1 change back", "Put 4 changes back"]);
  });
});
