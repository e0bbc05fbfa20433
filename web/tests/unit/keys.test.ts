import assert from "node:assert/strict";
import { beforeEach, describe, test } from "node:test";
import { paletteEntries, shortcutList, type Hooks } from "../../src/actions";
import { canDelete } from "../../src/actions/tasks";
import { rank, score } from "../../src/components/palette";
import { placeWithin } from "../../src/components/context-menu";
import { routeKey, type KeyState } from "../../src/keyboard";
import { grouped, keyText, match, type KeyLike } from "../../src/shortcuts";
import { patch, reset } from "../../src/store";
import type { Issue } from "../../src/types";
import { teamRecord } from "./records";

const press = (key: string, mods: Partial<KeyLike> = {}): KeyLike => ({ key, ctrlKey: false, metaKey: false, shiftKey: false, altKey: false, ...mods });

// Hooks that write down what ran; `only` leaves the rest out.
function recording(only?: (keyof Hooks)[]) {
  const ran: string[] = [];
  const names: (keyof Hooks)[] = [
    "createIssue", "setLayout", "cycleTheme", "setTheme", "toggleAutoPriority", "toggleAutoTag", "openRecentChanges", "newSticky",
    "showTriage", "switchTeam", "taskFromNote", "openAssistants", "openCommits", "saveView", "newProject", "newFromTemplate",
    "saveAsTemplate", "newGoal", "openColumnEditor", "openRepeating", "openImport", "openRules", "openWorkspaces", "openAccount",
    "setVocabulary", "toggleDensity", "openPalette", "toggleShortcuts", "focusSearch",
  ];
  const hooks = { openIssue: () => undefined, canDelete: () => false, deepSearch: async () => [] } as unknown as Hooks;
  for (const name of only ?? names) {
    (hooks as unknown as Record<string, unknown>)[name] = (...args: unknown[]) => {
      ran.push([name, ...args].join(" "));
      return false;
    };
  }
  return { hooks, ran };
}

beforeEach(() => reset());

describe("key routing", () => {
  const { hooks } = recording();
  const list = shortcutList(hooks);
  const idle: KeyState = { palette: false, sheet: false, layers: false, typing: false };
  const cases: [string, KeyLike, Partial<KeyState>, string][] = [
    ["c on the board files a task", press("c"), {}, "run c"],
    ["C with Shift is still c", press("C", { shiftKey: true }), {}, "run c"],
    ["? typed with Shift opens the sheet", press("?", { shiftKey: true }), {}, "run ?"],
    ["c in a text field is text", press("c"), { typing: true }, "pass"],
    ["c under a question dialog does nothing", press("c"), { layers: true }, "pass"],
    ["b under the sheet does nothing", press("b"), { layers: true, sheet: true }, "pass"],
    ["? again closes the sheet", press("?", { shiftKey: true }), { layers: true, sheet: true }, "close-sheet"],
    ["Ctrl+C never files anything", press("c", { ctrlKey: true }), {}, "pass"],
    ["Alt+b is the system's", press("b", { altKey: true }), {}, "pass"],
    ["Ctrl+K opens the palette", press("k", { ctrlKey: true }), {}, "open-palette"],
    ["Cmd+K opens it too, either case", press("K", { metaKey: true, shiftKey: true }), {}, "open-palette"],
    ["Ctrl+K opens it even from a text field", press("k", { ctrlKey: true }), { typing: true }, "open-palette"],
    ["Ctrl+K with the palette open closes it", press("k", { ctrlKey: true }), { palette: true, layers: true, typing: true }, "close-palette"],
    ["Ctrl+K over a question dialog is swallowed", press("k", { ctrlKey: true }), { layers: true }, "swallow"],
    ["Escape is the layers' business", press("Escape"), {}, "pass"],
    ["an unbound key passes", press("x"), {}, "pass"],
  ];
  for (const [name, event, state, expected] of cases) {
    test(name, () => {
      const route = routeKey(event, { ...idle, ...state }, list);
      assert.equal(route.kind === "run" ? `run ${route.shortcut.key}` : route.kind, expected);
    });
  }

  test("a shortcut runs its hook; one whose hook is missing does nothing", () => {
    const some = recording(["createIssue", "setLayout", "openPalette"]);
    for (const key of ["c", "b", "l", "t", "/"]) match(press(key), shortcutList(some.hooks))!.run();
    assert.deepEqual(some.ran, ["createIssue", "setLayout board", "setLayout list", "openPalette"]);
  });

  test("/ focuses the search box when there is one, else opens the palette", () => {
    const { hooks, ran } = recording(["openPalette"]);
    hooks.focusSearch = () => (ran.push("focusSearch"), true);
    match(press("/"), shortcutList(hooks))!.run();
    assert.deepEqual(ran, ["focusSearch"]);
  });
});

describe("the help sheet's lines", () => {
  const sheet = (mac: boolean) =>
    grouped(shortcutList(recording().hooks)).map(({ group, items }) => `${group}: ${items.map((i) => `${keyText(i, mac)} ${i.label}`).join(", ")}`);

  test("Ctrl names off a Mac", () =>
    assert.deepEqual(sheet(false), [
      "Work: C New task, / Search, Ctrl+K Command palette, Ctrl+Shift+F New sticky note",
      "Views: B Board, L List, T Next theme",
      "Help: ? This list, Esc Close whatever is open",
    ]));
  test("Mac symbols run together", () =>
    assert.deepEqual(sheet(true)[0], "Work: C New task, / Search, ⌘K Command palette, ⌘⇧F New sticky note"));
});

describe("palette entries", () => {
  const labels = (hooks: Hooks) => paletteEntries(hooks).map((e) => `${e.group}|${e.label}|${e.hint ?? ""}`);

  test("in order, in the chosen words, with the platform's key names", () => {
    patch({
      platform: "platform-linux",
      autoPriority: true,
      terms: new Map([
        ["issue", { key: "issue", singular: "Issue", plural: "Issues" }],
        ["triage", { key: "triage", singular: "Triage", plural: "Triage" }],
        ["initiative", { key: "initiative", singular: "Initiative", plural: "Initiatives" }],
        ["team", { key: "team", singular: "Team", plural: "Teams" }],
      ]),
      teams: [
        teamRecord("t1", "Core", "COR"),
        teamRecord("t2", "Web", "WEB"),
      ],
      activeTeam: "t1",
    });
    const all = labels(recording().hooks);
    assert.deepEqual(all.slice(0, 3), ["Actions|New issue|C", "Go to|Board view|B", "Go to|List view|L"]);
    for (const expected of [
      "Theme|Theme: paper|",
      "Actions|Keyboard shortcuts|?",
      "Actions|Turn auto priority off|Guess how urgent new work is from what it says",
      "Actions|Turn auto tag on|Guess Bug, Optimization, Implementation or Improvement",
      "Actions|New sticky note|Ctrl+Shift+F",
      "Go to|Triage|Unowned and unscheduled",
      "Go to|Team: Web|",
      "Actions|New issue from a template|",
      "Actions|New initiative|",
      "Settings|Toggle compact rows|",
    ]) {
      assert.ok(all.includes(expected), expected);
    }
    assert.ok(!all.some((l) => l.includes("Team: Core")), "the team on screen is not offered");
    assert.ok(!all.some((l) => l.includes("Next theme") || l.includes("|Search|")), "key-only entries stay off the palette");
    assert.ok(all.indexOf("Actions|New issue|C") < all.indexOf("Settings|Toggle compact rows|"));
  });

  test("an entry whose hook the window lacks is not offered; running one calls its hook", () => {
    const { hooks, ran } = recording(["setTheme", "toggleShortcuts"]);
    const entries = paletteEntries(hooks);
    assert.deepEqual(
      entries.map((e) => e.label),
      ["Theme: system", "Theme: light", "Theme: dark", "Theme: paper", "Keyboard shortcuts"],
    );
    entries[2]!.run();
    entries[4]!.run();
    assert.deepEqual(ran, ["setTheme dark", "toggleShortcuts"]);
  });

  test("a Mac reads the sticky key as symbols", () => {
    patch({ platform: "platform-mac" });
    assert.equal(paletteEntries(recording().hooks).find((e) => e.id === "new-sticky")?.hint, "⌘⇧F");
  });
});

describe("palette matching", () => {
  test("score: prefix, inner, scattered, missing", () => {
    const cases: [string, string, number | null][] = [
      ["Board view", "", 0],
      ["Board view", "board", 1000 - 10],
      ["Board view", "VIEW", 500 - 6 - 10 / 20],
      ["Board view", "bdv", 200 - 4 - 10 / 20], // "oar" and " " skipped
      ["Board view", "bx", null],
    ];
    for (const [label, query, expected] of cases) assert.equal(score(label, query), expected, `${label} / ${query}`);
  });

  test("rank: a prefix beats a mere mention, the shorter prefix comes first, ties keep their order", () => {
    const items = ["Move to the board", "Board view settings", "Board view", "Keyboard", "Dashboard"].map((label) => ({ label }));
    assert.deepEqual(
      rank(items, "board").map((i) => i.label),
      ["Board view", "Board view settings", "Keyboard", "Dashboard", "Move to the board"],
    );
    assert.deepEqual(rank(items, "").map((i) => i.label), items.map((i) => i.label));
    assert.deepEqual(rank(items, "zz"), []);
    const twins = [{ label: "Alpha", n: 1 }, { label: "Alpha", n: 2 }];
    assert.deepEqual(rank(twins, "al").map((i) => i.n), [1, 2]);
  });
});

describe("the card menu", () => {
  test("stays inside the window", () => {
    const cases: [number, number, number, number][] = [
      [100, 200, 1280, 100], // room to spare: at the pointer
      [1270, 200, 1280, 1072], // at the right edge: pulled back, 8 px clear
      [2, 200, 1280, 8], // never closer than 8 px to the left
      [10, 2000, 1280, 8], // bigger than the window: pinned to the start
    ];
    for (const [pointer, size, room, expected] of cases) assert.equal(placeWithin(pointer, size, room), expected);
  });

  test("delete is offered under the detail panel's rule", () => {
    const mine = { id: "i1", creatorId: "me" } as Issue;
    const theirs = { id: "i2", creatorId: "someone" } as Issue;
    const cases: [string, Issue, boolean][] = [
      ["owner", theirs, true],
      ["admin", theirs, true],
      ["member", mine, true],
      ["member", theirs, false],
      ["guest", mine, false],
    ];
    for (const [role, issue, expected] of cases) {
      patch({ currentUserId: "me", currentUserRole: role as "owner" });
      assert.equal(canDelete(issue), expected, `${role} ${issue.creatorId}`);
    }
  });
});
