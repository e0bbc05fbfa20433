import assert from "node:assert/strict";
import { afterEach, describe, test } from "node:test";
import { addDays, daysBetween, dayMomentIso } from "../../src/days";
import { assignDepths, edgePath, layout, type GraphNode } from "../../src/views/graph-layout";
import { duration, round } from "../../src/views/insight-words";
import { MAX_DAYS, monthGrid, spanOf, timelineRange } from "../../src/views/schedule";

const zoneAtStart = process.env.TZ;
// Node reads TZ again whenever it is set.
const inZone = (zone: string) => {
  process.env.TZ = zone;
};
afterEach(() => {
  if (zoneAtStart === undefined) delete process.env.TZ;
  else process.env.TZ = zoneAtStart;
});

const ymd = (d: Date) => `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, "0")}-${String(d.getDate()).padStart(2, "0")}`;

describe("days", () => {
  test("across the night the clocks go back, each calendar day comes once", () => {
    inZone("Europe/London");
    const start = new Date(2024, 9, 25);
    const days = Array.from({ length: 5 }, (_, i) => ymd(addDays(start, i)));
    assert.deepEqual(days, ["2024-10-25", "2024-10-26", "2024-10-27", "2024-10-28", "2024-10-29"]);
    assert.equal(daysBetween(start, new Date(2024, 9, 29, 23, 59)), 4);
    assert.equal(daysBetween(new Date(2024, 9, 27, 0, 30), new Date(2024, 9, 26, 23, 30)), -1);
  });

  test("a chosen day is sent as a moment that is that day here and in UTC", () => {
    for (const zone of ["Pacific/Auckland", "America/Los_Angeles", "UTC", "Asia/Kolkata", "Pacific/Kiritimati", "Pacific/Pago_Pago"]) {
      inZone(zone);
      const sent = dayMomentIso(new Date(2024, 9, 27));
      assert.equal(ymd(new Date(sent)), "2024-10-27", zone);
      assert.equal(sent.slice(0, 10), "2024-10-27", zone);
    }
  });
});

describe("timeline range", () => {
  const now = () => new Date(2024, 9, 20, 15, 0);

  test("no dates: today and three weeks", () => {
    inZone("Europe/London");
    const range = timelineRange([], now());
    assert.equal(ymd(range.start), "2024-10-20");
    assert.equal(range.days, 21);
  });

  test("two days before the earliest, room after the latest, today inside", () => {
    inZone("Europe/London");
    const cases: { name: string; tasks: { startDate?: string; dueDate?: string }[]; start: string; days: number }[] = [
      { name: "short work", tasks: [{ dueDate: "2024-10-22T12:00:00Z" }], start: "2024-10-18", days: 21 },
      { name: "long work", tasks: [{ startDate: "2024-10-25T12:00:00Z", dueDate: "2024-12-31T12:00:00Z" }], start: "2024-10-18", days: 77 },
      { name: "past only", tasks: [{ dueDate: "2024-08-01T12:00:00Z" }], start: "2024-07-30", days: 85 },
    ];
    for (const c of cases) {
      const range = timelineRange(c.tasks, now());
      assert.equal(ymd(range.start), c.start, c.name);
      assert.equal(range.days, c.days, c.name);
      const today = daysBetween(range.start, now());
      assert.ok(today >= 0 && today < range.days, c.name);
    }
  });

  test("a date in 2204 cuts the window to three years, today inside", () => {
    inZone("Europe/London");
    const far = timelineRange([{ dueDate: "2204-01-01T12:00:00Z" }], now());
    assert.equal(far.days, MAX_DAYS);
    assert.equal(ymd(far.start), "2024-10-18");
    const both = timelineRange([{ dueDate: "1904-01-01T12:00:00Z" }, { dueDate: "2204-01-01T12:00:00Z" }], now());
    assert.equal(both.days, MAX_DAYS);
    assert.equal(daysBetween(both.start, now()), 365);
    const bar = spanOf({ startDate: "2024-10-25T12:00:00Z", dueDate: "2204-01-01T12:00:00Z" }, far)!;
    assert.deepEqual(bar, { offset: 7, length: MAX_DAYS - 7, cut: true });
  });

  test("spans: a bar from start to due, a marker for one date or a due before the start", () => {
    inZone("Europe/London");
    const range = { start: new Date(2024, 9, 20), days: 30 };
    const cases: [string, { startDate?: string; dueDate?: string }, unknown][] = [
      ["both dates", { startDate: "2024-10-22T09:00:00Z", dueDate: "2024-10-28T17:00:00Z" }, { offset: 2, length: 7, cut: false }],
      ["due only", { dueDate: "2024-10-28T17:00:00Z" }, { offset: 8, length: 1, cut: false }],
      ["start only", { startDate: "2024-10-22T09:00:00Z" }, { offset: 2, length: 1, cut: false }],
      ["due before start", { startDate: "2024-10-25T09:00:00Z", dueDate: "2024-10-22T17:00:00Z" }, { offset: 5, length: 1, cut: false }],
      ["before the window", { dueDate: "2024-10-01T17:00:00Z" }, { offset: 0, length: 1, cut: true }],
      ["no date", {}, null],
    ];
    for (const [name, task, want] of cases) assert.deepEqual(spanOf(task, range), want, name);
  });
});

describe("month grid", () => {
  const cases: { zone: string; year: number; month: number; first: string }[] = [
    { zone: "Europe/London", year: 2024, month: 3, first: "2024-04-01" }, // April 2024 starts on a Monday
    { zone: "Europe/London", year: 2024, month: 8, first: "2024-08-26" }, // September 2024 starts on a Sunday
    { zone: "America/New_York", year: 2024, month: 2, first: "2024-02-26" }, // the clocks go forward on the 10th
    { zone: "Europe/London", year: 2024, month: 9, first: "2024-09-30" }, // and back on the 27th
  ];
  for (const c of cases) {
    test(`${c.year}-${c.month + 1} in ${c.zone}: 42 distinct days from a Monday`, () => {
      inZone(c.zone);
      const grid = monthGrid(c.year, c.month);
      assert.equal(grid.length, 42);
      assert.equal(ymd(grid[0]!), c.first);
      assert.equal(grid[0]!.getDay(), 1);
      assert.equal(new Set(grid.map(ymd)).size, 42);
      for (let i = 1; i < 42; i++) assert.equal(daysBetween(grid[i - 1]!, grid[i]!), 1, ymd(grid[i]!));
    });
  }
});

describe("graph layout", () => {
  const nodes = (edges: [string, string][]): GraphNode[] => {
    const byId = new Map<string, GraphNode>();
    const node = (id: string) => byId.get(id) ?? byId.set(id, { id, blockedBy: [] }).get(id)!;
    for (const [from, to] of edges) {
      node(from);
      node(to).blockedBy.push(from);
    }
    return [...byId.values()];
  };

  test("a chain goes one column per link; a loop sets one link aside", () => {
    const chain = assignDepths(nodes([["A", "B"], ["B", "C"]]));
    assert.deepEqual([...chain.depth], [["A", 0], ["B", 1], ["C", 2]]);
    assert.deepEqual(chain.loops, []);
    const loop = assignDepths(nodes([["A", "B"], ["B", "A"]]));
    assert.equal(loop.loops.length, 1);
    assert.equal(loop.depth.size, 2);
    const diamond = assignDepths(nodes([["A", "B"], ["A", "C"], ["B", "D"], ["C", "D"], ["D", "E"], ["A", "E"]]));
    assert.equal(diamond.depth.get("E"), 3);
  });

  test("a chain of 5,000 walks without overflowing", () => {
    const edges: [string, string][] = [];
    for (let i = 0; i < 5_000; i++) edges.push([`n${i + 1}`, `n${i}`]);
    const { depth, loops } = assignDepths(nodes(edges));
    assert.equal(depth.get("n0"), 5_000);
    assert.equal(loops.length, 0);
    const placed = layout(nodes(edges), depth);
    assert.equal(placed.width, 5_001 * 240 + 5_000 * 28);
  });

  test("positions, canvas and curves", () => {
    const list = nodes([["A", "B"], ["A", "C"]]);
    const { depth } = assignDepths(list);
    const placed = layout(list, depth);
    assert.deepEqual(placed.placed, [
      { id: "A", x: 0, y: 0, column: 0 },
      { id: "B", x: 268, y: 0, column: 1 },
      { id: "C", x: 268, y: 104, column: 1 },
    ]);
    assert.equal(placed.width, 508);
    assert.equal(placed.height, 180);
    assert.equal(edgePath({ x: 0, y: 0 }, { x: 268, y: 104 }), "M 240 38 C 264 38, 244 142, 268 142");
    assert.equal(edgePath({ x: 0, y: 0 }, { x: 804, y: 0 }), "M 240 38 C 522 38, 522 38, 804 38");
    // Back to the left, or within a column: under the boxes, never behind them.
    assert.equal(edgePath({ x: 268, y: 104 }, { x: 0, y: 0 }), "M 388 180 C 388 201, 120 201, 120 76");
    assert.equal(edgePath({ x: 268, y: 0 }, { x: 268, y: 104 }), "M 388 76 C 388 201, 388 201, 388 180");
  });
});

describe("insight words", () => {
  test("durations", () => {
    const cases: [number, string][] = [
      [0.5, "30 min"],
      [5.25, "5.3h"],
      [24, "1 day"],
      [36, "1.5 days"],
      [400, "2.4 weeks"],
      [0, "no time at all"],
      [-3, "no time at all"],
      [Number.NaN, "no time at all"],
    ];
    for (const [hours, words] of cases) assert.equal(duration(hours), words, String(hours));
  });
  test("round halves up, no trailing .0", () => {
    assert.deepEqual([0.25, 2.05, 3, 1.96].map(round), ["0.3", "2.1", "3", "2"]);
  });
});
