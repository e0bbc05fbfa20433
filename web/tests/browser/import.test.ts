// The import panel: a file read and previewed, statuses mapped, then brought in.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import type { Browser, Page } from "playwright-core";
import { start } from "./chrome-seed";
import { HOSTILE_TEXTS, WATCH_VIOLATIONS, expectNoPayloadRan } from "./hostile-texts";
import { eventually, launchBrowser, startHost, waitForBoot, withPage, type TestHost } from "./support";

let browser: Browser;
let host: TestHost;

before(async () => {
  [browser, host] = await Promise.all([launchBrowser(), startHost()]);
  await start(host);
});
after(async () => {
  await browser?.close();
  await host?.stop();
});

const callsOf = async (command: string) => (await host.calls()).filter((c) => c.command === command);
const panel = (page: Page) => page.locator(".import-panel:not(.is-closing)");
const toastText = (page: Page) => page.evaluate(() => document.querySelector(".toast")?.textContent ?? "");

async function openImport(page: Page): Promise<void> {
  await page.keyboard.press("Control+k");
  await page.keyboard.type("Bring work in");
  await page.keyboard.press("Enter");
  await panel(page).waitFor();
}

const choose = (page: Page, name: string, text: string | Buffer) =>
  panel(page).locator(".import-file").setInputFiles({ name, mimeType: "text/csv", buffer: typeof text === "string" ? Buffer.from(text) : text });

test("a file previewed, its skipped rows listed (twenty of them), statuses mapped; a failure keeps the button; then it comes in", async () => {
  const quoted = (text: string) => `"${text.replaceAll('"', '""')}"`;
  const rows = ["Title,Status", `${quoted(HOSTILE_TEXTS[0]!)},Doing`, "Second,Someday"];
  for (let i = 0; i < 25; i++) rows.push(",Doing");
  await withPage(
    browser,
    host,
    "import",
    async (page) => {
      await waitForBoot(page);
      await openImport(page);
      await choose(page, "export.csv", rows.join("\n"));
      await panel(page).locator(".import-summary").waitFor();
      assert.equal(await panel(page).locator(".import-summary").textContent(), "Ready to bring in 2 tasks. 25 rows could not be read.");
      assert.equal(await panel(page).locator(".import-skipped").getAttribute("open"), null);
      assert.equal(await panel(page).locator(".import-skipped li").count(), 20);
      const guessed = await panel(page).evaluate((root) =>
        [...root.querySelectorAll<HTMLSelectElement>(".import-column")].map((s) => [s.getAttribute("aria-label"), s.selectedOptions[0]?.textContent]),
      );
      assert.deepEqual(guessed.map(([label]) => label), ["Column for Doing", "Column for Someday"]);
      assert.ok(guessed.every(([, name]) => name && name !== "—"), JSON.stringify(guessed));

      await host.failNext("apply_import", { code: "internal", message: "disk full" });
      await panel(page).locator(".import-apply").click();
      await eventually(async () => (await toastText(page)) === "disk full", "the failure");
      await page.waitForFunction(() => {
        const b = document.querySelector<HTMLButtonElement>(".import-panel .import-apply");
        return b && !b.disabled && b.textContent === "Bring in 2 tasks";
      });

      await host.reset();
      await panel(page).locator(".import-apply").click();
      await eventually(async () => (await toastText(page)) === "Brought in 2 tasks.", "the import");
      await page.waitForFunction(() => !document.querySelector(".import-panel:not(.is-closing)"));
      const applied = (await callsOf("apply_import"))[0]!.args.args as { statusMap: Record<string, string> };
      assert.deepEqual(Object.keys(applied.statusMap).sort(), ["Doing", "Someday"]);
      await expectNoPayloadRan(page);
    },
    { before: WATCH_VIOLATIONS },
  );
});

test("a file over 20 MiB is refused before it is read; one without statuses sends an empty map", async () => {
  await withPage(browser, host, "import too big", async (page) => {
    await waitForBoot(page);
    await openImport(page);
    await host.reset();
    await choose(page, "huge.csv", Buffer.alloc(21 * 1024 * 1024, 0x61));
    await panel(page).locator(".import-problem", { hasText: "That file is too big to bring in. Export fewer rows, or split it." }).waitFor();
    assert.equal((await callsOf("read_import")).length, 0);

    await choose(page, "plain.csv", "Title\nJust one");
    await panel(page).locator(".import-summary").waitFor();
    assert.equal(await panel(page).locator(".import-statuses").count(), 0);
    await panel(page).locator(".import-apply").click();
    const applied = await eventually(async () => (await callsOf("apply_import"))[0], "the import");
    assert.deepEqual((applied.args.args as { statusMap: unknown }).statusMap, {});
  });
});
