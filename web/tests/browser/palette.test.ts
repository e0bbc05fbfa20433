// The command palette and the shortcuts sheet in a real page: ranking and
// running, the arrow keys, the deeper text search with its late answers and
// duplicates, hostile titles, and the platform's key names.
import assert from "node:assert/strict";
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import { after, before, describe, test } from "node:test";
import type { Browser, Page } from "playwright-core";
import { expectNoPayloadRan, HOSTILE_TEXTS } from "./hostile-texts";
import { keysPage as openKeysPage, ran, settle, visible } from "./keys-support";
import { countCalls, eventually, launchBrowser, pause, startHost, type PageOptions, type TestHost } from "./support";

let browser: Browser;
let host: TestHost;
const SHOTS = process.env.WENLO_BROWSER_FAILURES ? join(process.env.WENLO_BROWSER_FAILURES, "..", "screens") : "screens";

const SEEDED = [
  { title: "Invoice export", description: "" },
  { title: "Stock take", description: "count the inventory by hand" },
  { title: "Quarterly report", description: "check each invoice against the bank" },
  ...HOSTILE_TEXTS.map((title) => ({ title, description: "" })),
];

before(async () => {
  [browser, host] = await Promise.all([launchBrowser(), startHost()]);
  const boot = (await host.invoke("bootstrap")).value as { workspace: { id: string }; activeTeam: string };
  for (const { title, description } of SEEDED) {
    const made = await host.invoke("create_issue", { args: { workspaceId: boot.workspace.id, teamId: boot.activeTeam, title, description } });
    assert.ok(made.ok, JSON.stringify(made.error));
  }
});
after(async () => {
  await browser?.close();
  await host?.stop();
});

const palettePage = (name: string, body: (page: Page) => Promise<void>, options: PageOptions = {}) =>
  openKeysPage(browser, host, name, body, {}, options);

const labels = (page: Page) => page.locator(".palette-item-label").allTextContents();
const selected = (page: Page) => page.locator(".palette-item.is-selected .palette-item-label").textContent();
const found = (page: Page) =>
  page.evaluate(() => {
    const out: string[] = [];
    let group = "";
    for (const node of document.querySelectorAll(".palette-group, .palette-item")) {
      if (node.classList.contains("palette-group")) group = node.textContent ?? "";
      else if (group === "Found in text") out.push(node.querySelector(".palette-item-label")?.textContent ?? "");
    }
    return out;
  });

async function openWith(page: Page, query: string): Promise<void> {
  if (!(await visible(page)).includes(".palette")) await page.keyboard.press("Control+k");
  await page.locator(".palette-input").fill(query);
}

describe("the palette", () => {
  test("ranks as it types; Enter runs the current item and closes", async () => {
    await palettePage("ranking", async (page) => {
      await page.keyboard.press("Control+k");
      assert.equal(await page.locator(".palette").getAttribute("aria-label"), "Command palette");
      assert.equal(await page.evaluate(() => document.activeElement?.className), "palette-input");
      assert.ok((await labels(page)).length <= 40);

      const cases: [string, string][] = [
        ["board", "Board view"],
        ["theme: d", "Theme: dark"],
        ["qrtrly", "Quarterly report"], // letters scattered in order
        ["stock", "Stock take"],
      ];
      for (const [query, first] of cases) {
        await openWith(page, query);
        assert.match((await labels(page))[0]!, new RegExp(`${first}$`), query);
        assert.equal(await selected(page), (await labels(page))[0], query);
      }
      await openWith(page, "board");
      await page.keyboard.press("Enter");
      await settle(page);
      assert.deepEqual(await ran(page), ["setLayout board"]);
      assert.deepEqual(await visible(page), []);
    });
  });

  test("arrows stop at the ends; the mouse only moves the highlight; nothing to run does nothing", async () => {
    await palettePage("arrows", async (page) => {
      // Equal prefixes: the shorter label first, equal lengths in their order.
      await openWith(page, "theme:");
      assert.deepEqual(await labels(page), ["Theme: dark", "Theme: light", "Theme: paper", "Theme: system"]);
      await page.keyboard.press("ArrowUp");
      assert.equal(await selected(page), "Theme: dark");
      for (let i = 0; i < 6; i += 1) await page.keyboard.press("ArrowDown");
      assert.equal(await selected(page), "Theme: system");
      await page.locator(".palette-item").nth(1).hover();
      assert.equal(await selected(page), "Theme: light");
      assert.deepEqual(await ran(page), []);

      await openWith(page, "qqqzzz");
      assert.equal(await page.locator(".palette-empty").textContent(), "Nothing matches that.");
      await page.keyboard.press("Enter");
      await settle(page);
      assert.deepEqual(await ran(page), []);
      assert.deepEqual(await visible(page), [".palette"]);

      await openWith(page, "theme: l");
      await page.locator(".palette-item").first().click();
      await settle(page);
      assert.deepEqual(await ran(page), ["setTheme light"]);
    });
  });

  test("the deeper search: not for one letter, a late answer dropped, no task listed twice", async () => {
    await palettePage("deep search", async (page) => {
      const searches = async () => countCalls(await host.calls(), "search");
      const before = await searches();
      await openWith(page, "q");
      await pause(300);
      assert.equal(await searches(), before, "one letter never asks");

      // "inv" also reaches the inventory note; its answer comes after "invoice"'s.
      await host.delayNext("search", 700);
      await openWith(page, "inv");
      await openWith(page, "invoice");
      await eventually(async () => (await found(page)).length > 0, "the answer for invoice");
      await pause(900);
      const hits = await found(page);
      assert.ok(hits.length === 1 && hits[0]!.endsWith("Quarterly report"), JSON.stringify(hits));
      const titled = (await labels(page)).filter((l) => l.endsWith("Invoice export"));
      assert.equal(titled.length, 1, "a task listed by title is not listed again from the text");

      await page.locator(".palette-item", { hasText: "Quarterly report" }).click();
      await settle(page);
      const [opened] = await ran(page);
      assert.match(opened!, /^openIssue \S+$/);
    });
  });

  test("hostile titles are drawn as text", async () => {
    await palettePage("hostile palette", async (page) => {
      await page.keyboard.press("Control+k");
      const shown = await labels(page);
      for (const text of HOSTILE_TEXTS) {
        await openWith(page, text.slice(0, 12));
        assert.ok((await labels(page)).some((l) => l.endsWith(`  ${text}`)), text);
      }
      assert.ok(shown.length > 0);
      const made = await page.evaluate(() => document.querySelectorAll(".palette-list :is(img, script, iframe, a[href], svg:not(.icon))").length);
      assert.equal(made, 0);
      await expectNoPayloadRan(page);
    });
  });
});

describe("the shortcuts sheet", () => {
  test("reads the key list with Ctrl names on Linux", async () => {
    await palettePage("sheet", async (page) => {
      await page.keyboard.press("Shift+?");
      const sections = await page.locator(".shortcuts-group").evaluateAll((groups) =>
        groups.map((g) => `${g.querySelector("h3")!.textContent}: ${[...g.querySelectorAll(".shortcuts-row")].map((r) => `${r.querySelector("kbd")!.textContent} ${r.querySelector(".shortcuts-label")!.textContent}`).join(", ")}`),
      );
      assert.deepEqual(sections, [
        "Work: C New task, / Search, Ctrl+K Command palette, Ctrl+Shift+F New sticky note",
        "Views: B Board, L List, T Next theme",
        "Help: ? This list, Esc Close whatever is open",
      ]);
      await page.locator(".shortcuts-scrim").click({ position: { x: 5, y: 5 } });
      await settle(page);
      assert.deepEqual(await visible(page), []);
    });
  });
});

describe("screens", () => {
  for (const scheme of ["light", "dark"] as const) {
    test(`the palette with a query and the sheet, ${scheme}`, async () => {
      await palettePage(
        `screens ${scheme}`,
        async (page) => {
          mkdirSync(SHOTS, { recursive: true });
          await openWith(page, "invoice");
          await eventually(async () => (await found(page)).length > 0, "the text matches");
          await settle(page);
          await page.keyboard.press("ArrowDown");
          await page.screenshot({ path: join(SHOTS, `palette-${scheme}.png`) });
          await page.keyboard.press("Escape");
          await settle(page);
          await page.keyboard.press("Shift+?");
          await settle(page);
          await page.screenshot({ path: join(SHOTS, `shortcuts-${scheme}.png`) });
        },
        { colorScheme: scheme },
      );
    });
  }
});
