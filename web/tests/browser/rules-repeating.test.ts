// The rules and repeating work panels, through the palette.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import type { Browser, Page } from "playwright-core";
import { invokeOk, runSql, sqlText, start, type Start } from "./chrome-seed";
import { HOSTILE_TEXTS, WATCH_VIOLATIONS, expectNoPayloadRan } from "./hostile-texts";
import { eventually, launchBrowser, startHost, waitForBoot, withPage, type TestHost } from "./support";

let browser: Browser;
let host: TestHost;
let seed: Start;

before(async () => {
  [browser, host] = await Promise.all([launchBrowser(), startHost()]);
  seed = await start(host);
});
after(async () => {
  await browser?.close();
  await host?.stop();
});

const callsOf = async (command: string) => (await host.calls()).filter((c) => c.command === command);
const toastText = (page: Page) => page.evaluate(() => document.querySelector(".toast")?.textContent ?? "");

async function fromPalette(page: Page, entry: string, panelClass: string): Promise<void> {
  await page.keyboard.press("Control+k");
  await page.keyboard.type(entry);
  await page.keyboard.press("Enter");
  await page.locator(`.${panelClass}:not(.is-closing)`).waitFor();
}

test("rules: a ready-made rule added twice reads as its sentence; a failing switch goes back; Escape closes and the view runs again", async () => {
  await withPage(browser, host, "rules", async (page) => {
    await waitForBoot(page);
    await fromPalette(page, "Rules", "rules-panel");
    const panel = page.locator(".rules-panel:not(.is-closing)");
    const ready = panel.locator(".rule-ready", { hasText: "Clear the owner when work is done" });
    for (let i = 1; i <= 2; i++) {
      await ready.click();
      await page.waitForFunction((n) => document.querySelectorAll(".rules-panel .rule-row").length === n, i);
    }
    assert.equal(await toastText(page), "Rule added. It runs from now on.");
    assert.deepEqual(await panel.locator(".rule-sentence").allTextContents(), Array(2).fill("When a task reaches done, take it off whoever has it."));

    await host.failNext("set_automation_enabled", { code: "internal", message: "disk full" });
    await panel.locator(".rule-switch").first().click();
    await eventually(async () => (await toastText(page)) === "disk full", "the failure");
    await page.waitForFunction(() => document.querySelector<HTMLInputElement>(".rules-panel .rule-switch")?.checked === true);

    await host.reset();
    await page.keyboard.press("Escape");
    await page.waitForFunction(() => !document.querySelector(".rules-panel:not(.is-closing)"));
    await eventually(async () => (await callsOf("run_view")).length > 0, "the view run again");
  });
});

test("repeating work: no templates says so; a schedule every 2.5 weeks is sent as 2; a gone template reads so; hostile names stay text", async () => {
  await withPage(
    browser,
    host,
    "repeating",
    async (page) => {
      await waitForBoot(page);
      await fromPalette(page, "Repeating work", "repeating-panel");
      const panel = page.locator(".repeating-panel:not(.is-closing)");
      await panel.locator(".panel-note", { hasText: "There are no templates yet." }).waitFor();
      await page.keyboard.press("Escape");
      await page.waitForFunction(() => !document.querySelector(".repeating-panel:not(.is-closing)"));

      const payload = { title: "Review the week", description: "", priority: "medium", estimate: null, labelIds: [], dueInDays: null };
      const template = await invokeOk<{ id: string }>(host, "create_template", { workspaceId: seed.workspaceId, teamId: seed.teamId, name: HOSTILE_TEXTS[0], payload });
      await fromPalette(page, "Repeating work", "repeating-panel");
      await panel.locator(".schedule-interval").fill("2.5");
      await host.reset();
      await panel.locator(".schedule-add").click();
      const made = await eventually(async () => (await callsOf("create_recurrence"))[0], "the schedule");
      assert.equal((made.args.args as { interval: number }).interval, 2);
      assert.equal((made.args.args as { cadence: string }).cadence, "weekly");
      await panel.locator(".schedule-row").waitFor();
      assert.match((await panel.locator(".schedule-timing").textContent())!, /^every 2 weeks — next /);
      assert.equal(await panel.locator(".schedule-name").textContent(), HOSTILE_TEXTS[0]);
      await expectNoPayloadRan(page);

      // A schedule can arrive from another device before its template.
      runSql(host, `DELETE FROM templates WHERE id = ${sqlText(template.id)};`);
      await page.keyboard.press("Escape");
      await page.waitForFunction(() => !document.querySelector(".repeating-panel:not(.is-closing)"));
      await fromPalette(page, "Repeating work", "repeating-panel");
      await panel.locator(".schedule-name", { hasText: "A template that has since gone" }).waitFor();
    },
    { before: WATCH_VIOLATIONS },
  );
});
