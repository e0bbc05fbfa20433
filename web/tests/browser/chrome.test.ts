// The main window's chrome: the unread badge, who is here, the theme button,
// the caret of the search box across a redraw, and the whole window drawn.
import assert from "node:assert/strict";
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import { after, before, describe, test } from "node:test";
import type { Browser, Page } from "playwright-core";
import { addProject, addTask, addUnread, clearUnread, invokeOk, start, type Start } from "./chrome-seed";
import { expectDrawnAsText, expectNoPayloadRan, HOSTILE_TEXTS, WATCH_VIOLATIONS } from "./hostile-texts";
import { eventually, launchBrowser, pauseClock, startHost, waitForBoot, withPage, type TestHost } from "./support";

let browser: Browser;
let host: TestHost;
let seed: Start;
let firstTask: string;
before(async () => {
  [browser, host] = await Promise.all([launchBrowser(), startHost()]);
  seed = await start(host);
  firstTask = (await addTask(host, seed, "Fix the login page", { priority: "high" })).id;
  await addTask(host, seed, "Write the release notes", { priority: "low" });
  await addTask(host, seed, "Check the backups");
});
after(async () => {
  await browser?.close();
  await host?.stop();
});

const SHOTS = process.env.WENLO_BROWSER_FAILURES ? join(process.env.WENLO_BROWSER_FAILURES, "..", "screens") : "screens";

const badge = (page: Page) => page.evaluate(() => {
  const node = document.querySelector<HTMLElement>(".topbar-badge")!;
  return { hidden: node.hidden, text: node.textContent, unread: document.querySelector(".topbar-updates")!.classList.contains("has-unread") };
});

describe("the unread badge", () => {
  test("150 unread updates show 99+; a count that grows nudges the bell, one that shrinks does not", async () => {
    clearUnread(host);
    try {
      addUnread(host, seed, firstTask, 3);
      await withPage(browser, host, "unread badge", async (page) => {
        await waitForBoot(page);
        await page.waitForFunction(() => document.querySelector(".topbar-badge")?.textContent === "3");
        assert.deepEqual(await badge(page), { hidden: false, text: "3", unread: true });
        // Catch the nudge however briefly it plays.
        await page.evaluate(() => {
          const bell = document.querySelector(".topbar-updates")!;
          (window as unknown as { __nudges: number }).__nudges = 0;
          const has = (classes: string | null) => (classes ?? "").split(" ").includes("is-attention");
          new MutationObserver((records) => {
            for (const r of records) if (!has(r.oldValue) && has((r.target as Element).getAttribute("class"))) (window as unknown as { __nudges: number }).__nudges += 1;
          }).observe(bell, { attributes: true, attributeFilter: ["class"], attributeOldValue: true });
        });
        const nudges = () => page.evaluate(() => (window as unknown as { __nudges: number }).__nudges);
        const steps: { add: number; text: string; nudged: number }[] = [
          { add: 1, text: "4", nudged: 1 },
          { add: 146, text: "99+", nudged: 2 },
          { add: -150, text: "", nudged: 2 },
        ];
        for (const step of steps) {
          if (step.add > 0) addUnread(host, seed, firstTask, step.add);
          else clearUnread(host);
          await host.emit("store-changed", null);
          await page.clock.runFor(300);
          await page.waitForFunction((text) => (document.querySelector(".topbar-badge")?.textContent ?? "") === text, step.text);
          assert.equal(await nudges(), step.nudged, `after ${step.text || "none"}`);
        }
        assert.deepEqual(await badge(page), { hidden: true, text: "", unread: false });
      });
    } finally {
      clearUnread(host);
    }
  });
});

describe("who is here", () => {
  test("devices of one person merge into one face, the current user draws none, six others show four and +2", async () => {
    await withPage(browser, host, "presence", async (page) => {
      await waitForBoot(page);
      const entry = (userId: string, displayName: string, device: string) => ({ userId, displayName, device });
      await host.emit("presence", [
        entry(seed.userId, "Me", "laptop"),
        entry("u-bea", "Bea Lund", "desk"),
        entry(seed.userId, "Me", "phone"),
        entry("u-bea", "Bea Lund", "phone"),
      ]);
      await page.waitForFunction(() => document.querySelectorAll(".presence-face").length === 1);
      assert.deepEqual(
        await page.$$eval(".presence-face", (faces) => faces.map((f) => [f.textContent, f.getAttribute("title")])),
        [["BL", "Bea Lund — desk, phone"]],
      );
      assert.equal(await page.locator(".presence").getAttribute("aria-label"), "1 other people here");

      const names = ["Zoe Park", "Ann Berg", "Max Roe", "Eve Holm", "Bob Stone", "Kim Lee"];
      await host.emit("presence", names.map((n, i) => entry(`u${i}`, n, "desk")));
      await page.waitForFunction(() => document.querySelector(".presence-more")?.textContent === "+2");
      assert.deepEqual(await page.$$eval(".presence-face", (faces) => faces.map((f) => f.textContent)), ["AB", "BS", "EH", "KL"]);
      assert.equal(await page.locator(".presence").getAttribute("aria-label"), "6 other people here");

      await host.emit("presence", null);
      await page.waitForFunction(() => !document.querySelector(".presence"));
    });
  });

  test("hostile names in the roster are text", async () => {
    await withPage(
      browser,
      host,
      "presence hostile",
      async (page) => {
        await waitForBoot(page);
        await host.emit("presence", HOSTILE_TEXTS.slice(0, 4).map((name, i) => ({ userId: `h${i}`, displayName: name, device: name })));
        await page.waitForFunction(() => document.querySelectorAll(".presence-face").length === 4);
        assert.equal(await page.locator(".presence img, .presence script, .presence iframe").count(), 0);
        await expectNoPayloadRan(page);
      },
      { before: WATCH_VIOLATIONS },
    );
  });
});

test("the theme button steps light, dark, paper, system and back, saving each", async () => {
  await invokeOk(host, "set_setting", { key: "theme", value: "light" });
  try {
    await withPage(
      browser,
      host,
      "theme cycle",
      async (page) => {
        await waitForBoot(page);
        const expected: [string, boolean, boolean][] = [
          ["dark", true, false],
          ["paper", false, true],
          ["system", true, false], // the page's system prefers dark
          ["light", false, false],
        ];
        for (const [theme, dark, paper] of expected) {
          await page.click(".topbar-theme");
          await page.waitForFunction((t) => document.querySelector(".toast")?.textContent === `Theme: ${t}`, theme);
          const painted = await page.evaluate(() => ({
            dark: document.body.classList.contains("theme-dark"),
            paper: document.body.classList.contains("theme-paper"),
            stored: localStorage.getItem("wenlo.theme"),
          }));
          assert.deepEqual(painted, { dark, paper, stored: theme }, theme);
          await eventually(async () => (await invokeOk<string>(host, "get_setting", { key: "theme" })) === theme, `${theme} saved`);
        }
      },
      { colorScheme: "dark" },
    );
  } finally {
    await invokeOk(host, "set_setting", { key: "theme", value: "system" });
  }
});

test("the settings menu: Escape gives the focus back to the cog; its switches save and relabel", async () => {
  await withPage(browser, host, "settings menu", async (page) => {
    await waitForBoot(page);
    const cog = page.locator(".topbar-settings");
    const entry = (id: string) => page.locator(`.settings-menu:not(.is-closing) [data-entry="${id}"]`);
    await cog.click();
    assert.deepEqual(await page.$$eval(".settings-menu .menu-heading", (hs) => hs.map((h) => h.textContent)), ["Work", "Code", "This app"]);
    assert.equal(await page.evaluate(() => document.activeElement?.classList.contains("menu-item")), true);
    await page.keyboard.press("Escape");
    await page.clock.runFor(200);
    assert.equal(await page.locator(".settings-menu").count(), 0);
    assert.equal(await page.evaluate(() => document.activeElement?.classList.contains("topbar-settings")), true);

    const steps: { entry: string; label: string; toast: string; setting: [string, string]; relabel: string }[] = [
      { entry: "density", label: "Compact rows", toast: "Compact rows", setting: ["density", "compact"], relabel: "Roomier rows" },
      { entry: "auto-priority", label: "Turn auto priority on", toast: "Auto priority on. New tasks get one from what they say.", setting: ["auto_priority", "on"], relabel: "Turn auto priority off" },
      { entry: "auto-priority", label: "Turn auto priority off", toast: "Auto priority off.", setting: ["auto_priority", "off"], relabel: "Turn auto priority on" },
    ];
    for (const step of steps) {
      await cog.click();
      assert.equal(await entry(step.entry).textContent(), step.label);
      await entry(step.entry).click();
      await page.waitForFunction((text) => document.querySelector(".toast")?.textContent === text, step.toast);
      await eventually(async () => (await invokeOk<string>(host, "get_setting", { key: step.setting[0] })) === step.setting[1], step.setting.join(" "));
      await page.clock.runFor(200);
      await cog.click();
      assert.equal(await entry(step.entry).textContent(), step.relabel);
      await cog.click();
      await page.clock.runFor(200);
    }
    assert.equal(await page.evaluate(() => document.body.classList.contains("density-compact")), true);
  });
  await invokeOk(host, "set_setting", { key: "density", value: "comfortable" });
});

test("the caret survives a redraw of the filter bar", async () => {
  await withPage(browser, host, "caret", async (page) => {
    await waitForBoot(page);
    await pauseClock(page);
    const box = page.locator(".filter-search-input");
    await box.click();
    await page.keyboard.type("fix");
    await page.keyboard.press("ArrowLeft");
    await page.keyboard.press("ArrowLeft");
    await page.evaluate(() => ((document.querySelector(".filter-search-input") as HTMLElement & { __old?: boolean }).__old = true));
    // The debounce fires: the view query changes and the bar is built again.
    await page.clock.runFor(200);
    await page.waitForFunction(() => !(document.querySelector(".filter-search-input") as HTMLElement & { __old?: boolean }).__old);
    const state = await page.evaluate(() => {
      const input = document.querySelector<HTMLInputElement>(".filter-search-input")!;
      return { focused: document.activeElement === input, value: input.value, start: input.selectionStart, end: input.selectionEnd };
    });
    assert.deepEqual(state, { focused: true, value: "fix", start: 1, end: 1 });
    // Typing goes on where the caret was.
    await page.keyboard.type("o");
    assert.equal(await box.inputValue(), "foix");
  });
});

test("hostile names in the sidebar and the header are text", async () => {
  const text = HOSTILE_TEXTS[0]!;
  const project = await addProject(host, seed, text);
  try {
    await withPage(
      browser,
      host,
      "sidebar hostile",
      async (page) => {
        await waitForBoot(page);
        const row = page.locator(".side-row-label", { hasText: "onerror" }).first();
        await expectDrawnAsText(page, row, text);
        await row.click();
        await page.waitForFunction(() => document.querySelector(".view-header")?.getAttribute("data-subject") === "project");
        await expectDrawnAsText(page, page.locator(".view-title-text"), text);
        await expectDrawnAsText(page, page.locator(".toast"), text);
      },
      { before: WATCH_VIOLATIONS },
    );
  } finally {
    await invokeOk(host, "rename_project", { id: project.id, name: "Website" });
  }
});

test("the whole window, light and dark", async () => {
  mkdirSync(SHOTS, { recursive: true });
  for (const scheme of ["light", "dark"] as const) {
    await withPage(
      browser,
      host,
      `window ${scheme}`,
      async (page) => {
        await waitForBoot(page);
        await host.emit("presence", [
          { userId: "u-bea", displayName: "Bea Lund", device: "desk" },
          { userId: "u-kim", displayName: "Kim Lee", device: "laptop" },
        ]);
        await page.waitForFunction(() => document.querySelectorAll(".presence-face").length === 2);
        await page.locator(".filter-chip", { hasText: "Important" }).click();
        await page.waitForFunction(() => document.querySelector(".filter-clear"));
        await page.clock.runFor(1500);
        await page.mouse.move(0, 700);
        await page.screenshot({ path: join(SHOTS, `window-${scheme}.png`) });
      },
      { colorScheme: scheme },
    );
  }
});
