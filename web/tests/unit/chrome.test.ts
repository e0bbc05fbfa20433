import assert from "node:assert/strict";
import { describe, test } from "node:test";
import { faceInitials, whoIsHere } from "../../src/components/presence";
import { modifierText, unreadText } from "../../src/components/topbar";
import { nextTheme } from "../../src/theme";
import type { Presence } from "../../src/types";

describe("top bar words", () => {
  test("the unread badge caps at 99+", () => {
    const table: [number, string][] = [
      [1, "1"],
      [99, "99"],
      [100, "99+"],
      [150, "99+"],
    ];
    for (const [count, text] of table) assert.equal(unreadText(count), text, String(count));
  });

  test("the key hint names the modifier of the platform", () => {
    const table: [string, string][] = [
      ["platform-mac", "⌘"],
      ["platform-linux", "Ctrl "],
      ["platform-windows", "Ctrl "],
    ];
    for (const [platform, text] of table) assert.equal(modifierText(platform), text, platform);
  });

  test("the theme button steps light, dark, paper, system and back; anything else steps to light", () => {
    const seen: string[] = [];
    let theme = "light";
    for (let i = 0; i < 4; i++) seen.push((theme = nextTheme(theme)));
    assert.deepEqual(seen, ["dark", "paper", "system", "light"]);
    assert.equal(nextTheme("solarized"), "light");
  });
});

describe("who is here", () => {
  const entry = (userId: string, displayName: string, device: string): Presence => ({ userId, displayName, device });

  test("one face per person with every device, never the current user's own", () => {
    const { shown, overflow } = whoIsHere(
      [entry("me", "Me", "laptop"), entry("u2", "Bea Lund", "desk"), entry("me", "Me", "phone"), entry("u2", "Bea on phone", "phone")],
      "me",
    );
    assert.deepEqual(shown, [{ userId: "u2", name: "Bea Lund", devices: ["desk", "phone"] }]);
    assert.equal(overflow, 0);
  });

  test("six other people show the first four by name and an overflow of two", () => {
    const names = ["Zoe", "Ann", "Max", "Eve", "Bob", "Kim"];
    const { shown, overflow } = whoIsHere(
      names.map((n, i) => entry(`u${i}`, n, "desk")),
      "me",
    );
    assert.deepEqual(
      shown.map((p) => p.name),
      ["Ann", "Bob", "Eve", "Kim"],
    );
    assert.equal(overflow, 2);
  });

  test("initials of a face", () => {
    const table: [string, string][] = [
      ["Ada Lovelace", "AL"],
      ["Ada Byron Lovelace", "AL"],
      ["ada", "AD"],
      ["   ", "?"],
      ["Élodie Ñúñez", "ÉÑ"],
    ];
    for (const [name, initials] of table) assert.equal(faceInitials(name), initials, name);
  });
});
