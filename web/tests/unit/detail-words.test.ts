import assert from "node:assert/strict";
import { describe as group, test } from "node:test";
import { formatDate } from "../../src/components/issue-card";
import { describe, hash, relativeTime } from "../../src/panels/detail/words";
import type { Activity } from "../../src/types";

group("relativeTime", () => {
  const now = new Date("2026-03-20T12:00:00Z");
  const ago = (seconds: number) => new Date(now.getTime() - seconds * 1000).toISOString();
  const cases: [string, number, string][] = [
    ["a moment", 0, "just now"],
    ["a clock a little ahead", -30, "just now"],
    ["44 seconds", 44, "just now"],
    ["45 seconds", 45, "a minute ago"],
    ["89 seconds", 89, "a minute ago"],
    ["90 seconds rounds to two minutes", 90, "2 minutes ago"],
    ["59 minutes 29 seconds", 59 * 60 + 29, "59 minutes ago"],
    ["59 minutes 30 seconds rounds to the hour", 59 * 60 + 30, "an hour ago"],
    ["89 minutes", 89 * 60, "an hour ago"],
    ["90 minutes", 90 * 60, "2 hours ago"],
    ["23 hours", 23 * 3600, "23 hours ago"],
    ["23 and a half hours is a day", 23.5 * 3600, "yesterday"],
    ["36 hours", 36 * 3600, "2 days ago"],
    ["six days", 6 * 86400, "6 days ago"],
  ];
  for (const [name, seconds, words] of cases) test(name, () => assert.equal(relativeTime(ago(seconds), now), words));

  test("from six and a half days on, the date in words", () => {
    const iso = ago(6.5 * 86400);
    assert.equal(relativeTime(iso, now), formatDate(iso, now));
    assert.notEqual(relativeTime(iso, now), "7 days ago");
  });
  test("a text that is no time is shown as it is", () => assert.equal(relativeTime("soon", now), "soon"));
});

group("describe", () => {
  const entry = (kind: string, extra: Record<string, unknown> = {}): Activity => ({
    id: "a1",
    issueId: "t1",
    actorId: "u1",
    kind,
    createdAt: "2026-03-20T12:00:00Z",
    ...extra,
  }) as Activity;
  const cases: [Activity, string][] = [
    [entry("created"), "Someone created this"],
    [entry("stateChanged", { from: "To do", to: "Doing" }), "Someone moved it from To do to Doing"],
    [entry("stateChanged", { from: null, to: "Doing" }), "Someone moved it to Doing"],
    [entry("priorityChanged", { from: "low", to: "high" }), "Someone set priority to Important"],
    [entry("priorityChanged", { to: "none" }), "Someone cleared the priority"],
    [entry("assigneeChanged", { from: null, to: "u2" }), "Someone assigned it"],
    [entry("assigneeChanged", { from: "u2", to: null }), "Someone unassigned it"],
    [entry("titleChanged", { from: "a", to: "b" }), "Someone renamed it"],
    [entry("dueDateChanged", { to: "2026-04-01T00:00:00Z" }), "Someone set a due date"],
    [entry("dueDateChanged", { from: "2026-04-01T00:00:00Z", to: null }), "Someone cleared the due date"],
    [entry("estimateChanged", { from: 1, to: 3 }), "Someone changed the effort"],
    [entry("parentChanged", { to: "t9" }), "Someone made it a subtask"],
    [entry("parentChanged", { from: "t9" }), "Someone made it top level"],
    [entry("labelAdded", { label: "bug" }), "Someone added the tag bug"],
    [entry("labelRemoved", { label: "<b>ui</b>" }), "Someone removed the tag <b>ui</b>"],
    [entry("archived"), "Someone archived it"],
    [entry("unarchived"), "Someone put it back"],
    [entry("relationAdded", { relation: "blocks", other: "t2" }), "Someone changed something"],
    [entry("cycleChanged", { to: "c1" }), "Someone changed something"],
    // A kind that happens to name an object's own property is still unknown.
    [entry("toString"), "Someone changed something"],
    [entry("constructor"), "Someone changed something"],
  ];
  for (const [activity, sentence] of cases) test(`${activity.kind} → ${sentence}`, () => assert.equal(describe(activity), sentence));
});

group("hash", () => {
  const cases: [string, string][] = [
    ["", "#1f6feb"],
    ["a", "#22c55e"],
    ["bug", "#a855f7"],
    // Past 2^32 the value wraps instead of losing precision or going negative.
    ["frontend work needs review", "#a855f7"],
    ["日本語のタグ", "#1f6feb"],
    // One code point, not two UTF-16 halves (those would give "#ef4444").
    ["😀", "#1f6feb"],
  ];
  for (const [name, colour] of cases) test(`“${name}” → ${colour}`, () => assert.equal(hash(name), colour));
});
