import assert from "node:assert/strict";
import { describe, test } from "node:test";
import { boxToFocus, dropDeletedIssues, keyAction, orderStates, priorityAt, readBox, shouldAddBox, statusIcon, statusText } from "../../sticky/box";
import { squirclePath } from "../../sticky/outline";
import { readPicture, tooLargeText } from "../../sticky/pictures";
import { clampToArea } from "../../sticky/placement";
import { boxesFromJson, boxesJson, contentFrom, emptyBox, mergeBoxes } from "../../sticky/stored";

describe("a box read as a task", () => {
  const cases: [string, string, { title: string; description: string }][] = [
    ["title only", "  Buy milk  ", { title: "Buy milk", description: "" }],
    ["a blank line inside the detail stays", "Plan\n\nfirst\n\nsecond", { title: "Plan", description: "first\n\nsecond" }],
    ["outer blank lines of the detail go", "Plan\n\n  \nfirst\nsecond\n\n", { title: "Plan", description: "first\nsecond" }],
    ["detail under an empty first line has no title", "\nonly detail", { title: "", description: "only detail" }],
  ];
  for (const [name, text, expected] of cases) test(name, () => assert.deepEqual(readBox(text), expected));
});

describe("what a key means", () => {
  const cases: [string, object, string | null][] = [
    ["plain Enter", { key: "Enter" }, "newline"],
    ["Shift+Enter", { key: "Enter", shiftKey: true }, "new-box"],
    ["Ctrl+Enter left alone", { key: "Enter", ctrlKey: true }, null],
    ["Shift+Meta+Enter left alone", { key: "Enter", shiftKey: true, metaKey: true }, null],
    ["Alt+Enter left alone", { key: "Enter", altKey: true }, null],
    ["a letter", { key: "a", shiftKey: true }, null],
  ];
  for (const [name, event, action] of cases) test(name, () => assert.equal(keyAction(event as { key: string }), action));
});

test("priority steps are rounded and clamped", () => {
  assert.deepEqual([-3, 0, 1.4, 1.5, 3, 4, 9, Number.NaN].map((s) => priorityAt(s).key), ["none", "none", "low", "medium", "high", "urgent", "urgent", "none"]);
  assert.equal(priorityAt(2).label, "Normal");
});

test("the status sentence", () => {
  const cases: [Parameters<typeof statusText>[0], string][] = [
    [{ filing: true, filed: 0, project: null }, "Filing…"],
    [{ filing: false, filed: 3, project: null }, "Nowhere to file these yet"],
    [{ filing: false, filed: 0, project: "Home" }, "Filing into Home"],
    [{ filing: false, filed: 1, project: "Home" }, "1 task in Home"],
    [{ filing: false, filed: 2, project: "Home" }, "2 tasks in Home"],
  ];
  for (const [status, text] of cases) assert.equal(statusText(status), text);
});

test("columns, icons, cursor and adding", () => {
  assert.deepEqual(orderStates([{ position: "b" }, {}, { position: "a" }]).map((s) => s.position ?? ""), ["", "a", "b"]);
  assert.deepEqual(["backlog", "started", "completed", "canceled", "Done"].map(statusIcon), ["archive", "cycle", "check", "close", "target"]);
  const boxes = (...texts: string[]) => texts.map((text) => ({ text }));
  assert.equal(boxToFocus(boxes("a", "  ", "")), 1);
  assert.equal(boxToFocus(boxes("a", "b")), 1);
  assert.equal(shouldAddBox(boxes("a", " \n ")), false);
  assert.equal(shouldAddBox(boxes("a", "b")), true);
});

test("boxes of deleted tasks are dropped, unfiled ones kept", () => {
  const boxes = [
    { ...emptyBox(), text: "a", issueId: "t1" },
    { ...emptyBox(), text: "b" },
    { ...emptyBox(), text: "c", issueId: "t2" },
  ];
  assert.deepEqual(dropDeletedIssues(boxes, ["t2"]).map((b) => b.text), ["b", "c"]);
});

describe("stored boxes read back", () => {
  const line = (text: string) => ({ text, stateId: null, priority: "none", issueId: null });
  const cases: [string, string | null, string, object[]][] = [
    ["not JSON falls back to the lines", "{oops", "one\ntwo", [line("one"), line("two")]],
    ["an empty array falls back too", "[]", "one\n\nthree", [line("one"), line(""), line("three")]],
    ["a trailing empty line gives no box", "", "one\n", [line("one")]],
    ["empty content gives one empty box", null, "", [line("")]],
    [
      "stored boxes win, missing fields read as none",
      '[{"text":"a","issueId":"t1","stateId":"s1","priority":"high"},{"priority":"odd"}]',
      "ignored",
      [{ text: "a", issueId: "t1", stateId: "s1", priority: "high" }, line("")],
    ],
  ];
  for (const [name, json, content, boxes] of cases) test(name, () => assert.deepEqual(boxesFromJson(json, content), boxes));

  test("the stored forms go round", () => {
    const boxes = [{ ...emptyBox("s"), text: "Title  \ndetail ", issueId: "t" }, { ...emptyBox(), text: "  " }];
    assert.equal(contentFrom(boxes), "Title  \ndetail");
    assert.deepEqual(boxesFromJson(boxesJson(boxes), ""), boxes);
  });
});

test("a lost save keeps the stored boxes and adds ours", () => {
  const box = (text: string, issueId: string | null = null) => ({ ...emptyBox(), text, issueId });
  const stored = [box("theirs", "t1"), box("shared"), box("both filed", "t2"), box("")];
  const ours = [box("both filed, edited here", "t2"), box("shared "), box("mine"), box("mine filed", "t3"), box("  ")];
  const merged = mergeBoxes(stored, ours);
  assert.deepEqual(merged.map((b) => b.text), ["theirs", "shared ", "both filed, edited here", "  ", "mine", "mine filed"]);
  assert.equal(merged[2], ours[0], "the box on screen stands for its task");
  // Same words but one of them filed: two different boxes.
  assert.deepEqual(mergeBoxes([box("x", "t9")], [box("x")]).map((b) => b.issueId), ["t9", null]);
});

describe("keeping a note on screen", () => {
  const cases: [string, Parameters<typeof clampToArea>, ReturnType<typeof clampToArea>][] = [
    ["too small and off the left", [{ x: -500, y: 10, width: 300, height: 200 }, { x: 0, y: 0, width: 1920, height: 1080 }], { x: 18, y: 18, width: 340, height: 340 }],
    ["an area too small for a note", [{ x: -500, y: 10, width: 300, height: 200 }, { x: 0, y: 0, width: 300, height: 300 }], { x: 18, y: 18, width: 340, height: 340 }],
    ["off a monitor that is gone", [{ x: 5000, y: 100, width: 400, height: 400 }, { x: 0, y: 0, width: 1920, height: 1040 }], { x: 1502, y: 100, width: 400, height: 400 }],
    ["larger than the area", [{ x: 0, y: 0, width: 4000, height: 500 }, { x: 100, y: 50, width: 1000, height: 800 }], { x: 118, y: 68, width: 964, height: 500 }],
    ["at scale 2 the smallest note is 680", [{ x: 40, y: 40, width: 400, height: 700 }, { x: 0, y: 0, width: 3840, height: 2160 }, 18, 680], { x: 40, y: 40, width: 680, height: 700 }],
  ];
  for (const [name, args, expected] of cases) test(name, () => assert.deepEqual(clampToArea(...args), expected));
});

describe("the outline", () => {
  const points = (path: string) => path.match(/-?\d+(\.\d+)? -?\d+(\.\d+)?/g) ?? [];
  test("a 100 × 100 shell starts on the left edge and has 52 points", () => {
    const path = squirclePath(100, 100);
    assert.ok(path.startsWith("M 0 26 L "));
    assert.ok(path.endsWith(" Z"));
    assert.equal(points(path).length, 52);
  });
  test("degenerate sizes", () => {
    assert.equal(squirclePath(0, 100), "M 0 0 Z");
    assert.equal(squirclePath(-5, 100), "M 0 0 Z");
    assert.equal(squirclePath(10, 20, 0), "M 0 0 L 10 0 L 10 20 L 0 20 Z");
  });
  test("exponent 2 gives circular corners", () => {
    const [, second] = points(squirclePath(100, 100, 26, 2, 2));
    assert.equal(second, "7.62 7.62");
  });
});

describe("a picture on a note", () => {
  test("one over 4 MiB is refused before it is read, in the command's words", async () => {
    const big = { size: 4 * 1024 * 1024 + 1, name: "huge.png", type: "image/png" } as File;
    await assert.rejects(readPicture(big), {
      message: "That is 4.0MB. A note takes up to 4MB — past that, a link to                  the file is the honest answer.",
    });
    assert.equal(tooLargeText(6.26 * 1024 * 1024).slice(0, 14), "That is 6.3MB.");
  });
});
