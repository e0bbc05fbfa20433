import assert from "node:assert/strict";
import { afterEach, test } from "node:test";
import { cadenceText, intervalOf, listWords, nextText, ruleText, type Names } from "../../src/panels/rule-words";

const zoneAtStart = process.env.TZ;
afterEach(() => {
  if (zoneAtStart === undefined) delete process.env.TZ;
  else process.env.TZ = zoneAtStart;
});

const names: Names = {
  column: (id) => ({ s1: "Review" } as Record<string, string>)[id] ?? null,
  tag: (id) => ({ t1: "Bug" } as Record<string, string>)[id] ?? null,
};

test("rules read as sentences; unknown columns and tags read as a column and a tag", () => {
  const cases: [Parameters<typeof ruleText>[0], string][] = [
    [{ when: { kind: "reached", stateKind: "completed" }, conditions: [], then: [{ kind: "unassign" }] }, "When a task reaches done, take it off whoever has it."],
    [{ when: { kind: "created" }, conditions: [{ kind: "unowned" }], then: [{ kind: "setPriority", priority: "medium" }] }, "When a task is filed, and nobody owns it, mark it normal."],
    [
      { when: { kind: "movedTo", stateId: "s1" }, conditions: [{ kind: "hasLabel", labelId: "t1" }, { kind: "priorityAtLeast", priority: "high" }], then: [{ kind: "addLabel", labelId: "gone" }, { kind: "moveTo", stateId: "gone" }] },
      "When a task moves to Review, and it has the Bug tag and it is at least important, add a tag and move it to a column.",
    ],
    [{ when: { kind: "commented" }, conditions: [], then: [{ kind: "assign", userId: "u" }, { kind: "removeLabel", labelId: "t1" }, { kind: "setPriority", priority: "urgent" }] }, "When somebody comments, give it to somebody, remove the Bug tag and mark it urgent."],
    [{ when: { kind: "someday" }, conditions: [{ kind: "ownedBy", userId: "u" }, { kind: "inStateKind", stateKind: "backlog" }, { kind: "overdue" }], then: [{ kind: "teleport" }] }, "When something happens, and somebody owns it, it is a later column and it is past its date, do something."],
  ];
  for (const [rule, words] of cases) assert.equal(ruleText(rule, names), words);
  assert.deepEqual([[], ["a"], ["a", "b"], ["a", "b", "c"]].map(listWords), ["", "a", "a and b", "a, b and c"]);
});

test("schedules: cadence words and the interval sent", () => {
  assert.deepEqual(
    [["daily", 1], ["weekly", 2], ["monthly", 1], ["monthly", 3], ["yearly", 1], ["yearly", 4]].map(([c, n]) => cadenceText(c as string, n as number)),
    ["every day", "every 2 weeks", "every month", "every 3 months", "sometimes", "every 4 times"],
  );
  assert.deepEqual(["2.5", "", "0", "-3", "7", "x"].map(intervalOf), [2, 1, 1, 1, 7, 1]);
});

test("the next run counts calendar days, never rounded hours", () => {
  process.env.TZ = "Europe/London";
  const at = (d: number, h: number) => new Date(2026, 2, d, h).toISOString();
  const eight = new Date(2026, 2, 2, 8);
  const ten = new Date(2026, 2, 2, 22);
  const cases: [string | null, Date, string][] = [
    [null, eight, "not scheduled"],
    [at(2, 7), eight, "due now"],
    [at(2, 8), eight, "due now"],
    [at(2, 21), eight, "later today"],
    [at(3, 2), ten, "tomorrow"],
    [at(3, 21), eight, "tomorrow"],
    [at(8, 9), eight, "in 6 days"],
    [at(12, 9), eight, "next week"],
  ];
  for (const [time, now, words] of cases) assert.equal(nextText(time, now), words, `${time} at ${now.toISOString()}`);
  assert.match(nextText(at(22, 9), eight), /22/);
});
