import assert from "node:assert/strict";
import { describe, test } from "node:test";
import { icon, ICON_NAMES } from "../../src/icons";
import { isMacPlatform, keyNames, matches, type KeyLike } from "../../src/shortcuts";
import { asTheme, themeClasses } from "../../src/theme";

describe("icons", () => {
  test("every icon is a 24-unit stroked drawing hidden from screen readers", () => {
    assert.equal(ICON_NAMES.length, 38);
    for (const name of ICON_NAMES) {
      const svg = icon(name, { size: 22, className: "is-small" });
      assert.match(svg, /^<svg class="icon is-small" width="22" height="22" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="1.8" stroke-linecap="round" stroke-linejoin="round" aria-hidden="true">.+<\/svg>$/, name);
    }
    assert.match(icon("board"), /width="18"/);
  });

  test("an unknown name warns and draws nothing", () => {
    const warned: unknown[] = [];
    const original = console.warn;
    console.warn = (...args) => warned.push(args.join(" "));
    try {
      assert.equal(icon("kanban"), "");
    } finally {
      console.warn = original;
    }
    assert.deepEqual(warned, ["[icons] no icon named kanban"]);
  });
});

describe("shortcuts", () => {
  const key = (k: string, mods: Partial<KeyLike> = {}): KeyLike => ({ key: k, ctrlKey: false, metaKey: false, shiftKey: false, altKey: false, ...mods });
  const cases: [string, KeyLike, boolean, boolean][] = [
    ["Mod+K", key("k", { ctrlKey: true }), false, true],
    ["Mod+K", key("K", { metaKey: true }), true, true],
    ["Mod+K", key("k", { metaKey: true }), false, false],
    ["Mod+K", key("k", { ctrlKey: true, shiftKey: true }), false, false],
    ["Mod+Shift+F", key("F", { ctrlKey: true, shiftKey: true }), false, true],
    ["C", key("c"), false, true],
    ["C", key("c", { ctrlKey: true }), false, false],
    ["Alt+Enter", key("Enter", { altKey: true }), true, true],
  ];
  for (const [shortcut, event, mac, expected] of cases) {
    test(`${shortcut} ${mac ? "on a Mac" : "elsewhere"} ${expected ? "matches" : "does not match"} ${JSON.stringify(event)}`, () =>
      assert.equal(matches(event, shortcut, mac), expected));
  }
  test("key names follow the platform: Mac names only for platform-mac", () => {
    assert.deepEqual(keyNames("Mod+Shift+K", isMacPlatform("platform-mac")), ["⌘", "⇧", "K"]);
    assert.deepEqual(keyNames("Mod+Shift+K", isMacPlatform("platform-linux")), ["Ctrl", "Shift", "K"]);
    assert.deepEqual(keyNames("Mod+Enter", isMacPlatform("platform-windows")), ["Ctrl", "Enter"]);
  });
});

test("theme classes", () => {
  const table: [unknown, boolean, { dark: boolean; paper: boolean }][] = [
    ["dark", false, { dark: true, paper: false }],
    ["light", true, { dark: false, paper: false }],
    ["system", true, { dark: true, paper: false }],
    ["system", false, { dark: false, paper: false }],
    ["paper", true, { dark: false, paper: true }],
    ["neon", true, { dark: true, paper: false }],
    [null, false, { dark: false, paper: false }],
  ];
  for (const [stored, prefersDark, classes] of table) {
    assert.deepEqual(themeClasses(asTheme(stored), prefersDark), classes, `${stored} ${prefersDark}`);
  }
});
