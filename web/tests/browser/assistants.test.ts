// The AI integrations panel against assistants' files in the host's own HOME.
import assert from "node:assert/strict";
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, test } from "node:test";
import type { Browser, Page } from "playwright-core";
import { start } from "./chrome-seed";
import { eventually, launchBrowser, startHost, waitForBoot, withPage, type TestHost } from "./support";

let browser: Browser;
let host: TestHost;

before(async () => {
  [browser, host] = await Promise.all([launchBrowser(), startHost()]);
  await start(host);
  // Claude Desktop with a broken file; Codex installed, not connected; Gemini absent.
  mkdirSync(join(host.home, ".config", "Claude"), { recursive: true });
  writeFileSync(join(host.home, ".config", "Claude", "claude_desktop_config.json"), "{ not json");
  mkdirSync(join(host.home, ".codex"), { recursive: true });
});
after(async () => {
  await browser?.close();
  await host?.stop();
});

const panel = (page: Page) => page.locator(".assistants-panel:not(.is-closing)");
const rowOf = (page: Page, id: string) => panel(page).locator(`.assistants-row[data-client="${id}"]`);
const toastText = (page: Page) => page.evaluate(() => document.querySelector(".toast")?.textContent ?? "");

test("each assistant's state and button; connecting one says what is left to do; the entry to copy", async () => {
  await withPage(browser, host, "assistants", async (page) => {
    await waitForBoot(page);
    await page.keyboard.press("Control+k");
    await page.keyboard.type("Connect an assistant");
    await page.keyboard.press("Enter");
    await rowOf(page, "codex").waitFor();
    const broken = rowOf(page, "claude-desktop");
    assert.equal(await broken.locator(".assistants-state").textContent(), "Can't read its config");
    assert.ok((await broken.locator(".assistants-state").getAttribute("title"))!.split("\n").length >= 2);
    assert.equal(await broken.locator(".assistants-quiet").textContent(), "Fix it by hand");
    assert.equal(await rowOf(page, "gemini-cli").locator(".assistants-state").textContent(), "Not installed");
    assert.equal(await rowOf(page, "gemini-cli").locator(".assistants-quiet").textContent(), "—");

    await rowOf(page, "codex").locator(".assistants-action").click();
    await eventually(async () => (await toastText(page)).endsWith("Start a new Codex session."), "the toast");
    await page.waitForFunction(() => document.querySelector('.assistants-row[data-client="codex"] .assistants-state')?.textContent === "Connected");
    assert.equal(await rowOf(page, "codex").locator(".assistants-habits .assistants-toggle").count(), 1);

    // A tick that does not save goes back to what is stored; one that does, stays.
    await rowOf(page, "codex").locator(".assistants-habits .assistants-toggle").click();
    const habit = rowOf(page, "codex").locator(".assistants-habit").first();
    await habit.waitFor();
    assert.equal(await habit.isChecked(), false);
    await host.failNext("set_habits", { code: "internal", message: "disk full" });
    await habit.click();
    await eventually(async () => (await toastText(page)) === "disk full", "the failure");
    assert.equal(await habit.isChecked(), false);
    await habit.click();
    await eventually(async () => (await host.calls()).filter((c) => c.command === "set_habits").length === 2, "the save");
    await page.waitForFunction(() => document.querySelector<HTMLInputElement>(".assistants-habit")?.checked === true);

    await panel(page).locator(".assistants-copy .assistants-toggle").click();
    await panel(page).locator(".assistants-snippet").first().waitFor();
    const forms = await panel(page).evaluate((root) => [...root.querySelectorAll<HTMLTextAreaElement>(".assistants-snippet")].map((a) => [a.dataset.form, a.rows <= 8, a.value.length > 0]));
    assert.deepEqual(forms, [["json", true, true], ["toml", true, true], ["cli", true, true], ["command", true, true]]);
    await panel(page).locator(".assistants-copy-button").first().click();
    await eventually(async () => ["Copied.", "Select it and copy — this window would not let me."].includes(await toastText(page)), "the copy");
  });
});
