import assert from "node:assert/strict";
import { afterEach, test } from "node:test";
import { chosenText } from "../../src/panels/goal-projects";
import { targetText } from "../../src/panels/project";
import { sayFinding } from "../../src/views/readme";

const zoneAtStart = process.env.TZ;
afterEach(() => {
  if (zoneAtStart === undefined) delete process.env.TZ;
  else process.env.TZ = zoneAtStart;
});

test("a checkpoint's target counts calendar days, not rounded hours", () => {
  process.env.TZ = "Europe/London";
  const now = new Date(2024, 9, 26, 23, 30);
  const at = (d: number, h = 12) => new Date(2024, 9, d, h).toISOString();
  const cases: [string | null, string][] = [
    [null, "No date"],
    [at(25), "25 Oct — a day late"],
    [at(23), "23 Oct — 3 days late"],
    [at(26, 0), "26 Oct — today"],
    // Thirty minutes away, but tomorrow.
    [at(27, 0), "27 Oct — tomorrow"],
    [at(28), "28 Oct"],
  ];
  for (const [target, words] of cases) assert.equal(targetText(target, now).replace(/(\w{3}) (\d+)/, "$2 $1"), words, String(target));
});

test("the picker's summary and the readme's findings", () => {
  assert.deepEqual([0, 1, 4].map(chosenText), ["Nothing selected — this goal will roll up no work", "1 project", "4 projects"]);
  assert.equal(sayFinding("nothingToShow", 9, null), "Marked as being worked on, with no branch on this machine. Nothing has changed here in 9 days.");
  assert.equal(sayFinding("alreadyUnderway", null, 1), "The board says this has not started, but there is a branch with 1 commit on it.");
  assert.equal(sayFinding("alreadyUnderway", null, 3), "The board says this has not started, but there is a branch with 3 commits on it.");
  assert.equal(sayFinding("neverLanded", null, null), "Marked as finished, but its branch never landed — it has not been pushed, or it is still ahead of its remote.");
});
