// What decides which tasks the window shows: the search box's debounce, the
// chips and their clause, the clear button, and answers that come back late.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import type { Browser, Page } from "playwright-core";
import { addProject, addTask, addTeam, showTeam, start, type Start } from "./chrome-seed";
import { countCalls, eventually, launchBrowser, pause, pauseClock, startHost, waitForBoot, withPage, type TestHost } from "./support";

let browser: Browser;
let host: TestHost;
let seed: Start;
before(async () => {
  [browser, host] = await Promise.all([launchBrowser(), startHost()]);
  seed = await start(host);
  await addTask(host, seed, "Fix the login page", { priority: "high" });
  await addTask(host, seed, "Plan the offsite", { priority: "urgent" });
});
after(async () => {
  await browser?.close();
  await host?.stop();
});

type Call = { command: string; args: Record<string, unknown> };
const runViews = async (): Promise<Call[]> => (await host.calls()).filter((c) => c.command === "run_view");
const lastFilters = async () => ((await runViews()).at(-1)!.args.spec as { filters: unknown[] }).filters;
const cardTitles = (page: Page) => page.$$eval(".card-title", (cards) => cards.map((c) => c.textContent).sort());

test('typing "fix" sends one run_view 160 ms after the last key; clearing the box removes the clause', async () => {
  await withPage(browser, host, "search debounce", async (page) => {
    await waitForBoot(page);
    await pauseClock(page);
    await host.reset();
    await page.locator(".filter-search-input").click();
    for (const key of "fix") {
      await page.keyboard.type(key);
      await page.clock.runFor(100);
    }
    await page.clock.runFor(50);
    await pause(200);
    assert.equal((await runViews()).length, 0, "not before 160 ms");
    await page.clock.runFor(10);
    await eventually(async () => (await runViews()).length === 1, "one run");
    assert.deepEqual(await lastFilters(), [{ field: "text", query: "fix" }]);
    await page.clock.runFor(1000);
    await pause(200);
    assert.equal((await runViews()).length, 1, "exactly one run");
    await page.waitForFunction(() => document.querySelectorAll(".card").length === 1);

    await page.locator(".filter-search-input").fill("");
    await page.clock.runFor(160);
    await eventually(async () => (await runViews()).length === 2, "the run after clearing");
    assert.deepEqual(await lastFilters(), []);
  });
});

test("chips build their clause in the order pressed and read as pressed", async () => {
  await withPage(browser, host, "chips", async (page) => {
    await waitForBoot(page);
    const steps: { press: string; filters: unknown[]; pressed: string[] }[] = [
      { press: "Important", filters: [{ field: "priority", in_: ["high"] }], pressed: ["Important"] },
      { press: "Urgent", filters: [{ field: "priority", in_: ["high", "urgent"] }], pressed: ["Urgent", "Important"] },
      { press: "Important", filters: [{ field: "priority", in_: ["urgent"] }], pressed: ["Urgent"] },
      { press: "Not set", filters: [{ field: "priority", in_: ["urgent", "none"] }], pressed: ["Urgent", "Not set"] },
      { press: "Urgent", filters: [{ field: "priority", in_: ["none"] }], pressed: ["Not set"] },
      { press: "Not set", filters: [], pressed: [] },
    ];
    for (const step of steps) {
      await host.reset();
      await page.locator(".filter-chip", { hasText: step.press }).click();
      await eventually(async () => (await runViews()).length === 1, `the run after ${step.press}`);
      assert.deepEqual(await lastFilters(), step.filters, `after ${step.press}`);
      const pressed = await page.$$eval('.filter-chip[aria-pressed="true"]', (chips) => chips.map((c) => c.textContent));
      assert.deepEqual(pressed, step.pressed);
    }
  });
});

test('"Clear 2" removes the priority and project clauses and keeps the text', async () => {
  const project = await addProject(host, seed, "Website");
  await withPage(browser, host, "clear filters", async (page) => {
    await waitForBoot(page);
    await page.locator(".side-row-label", { hasText: "Website" }).click();
    await page.locator(".filter-chip", { hasText: "Urgent" }).click();
    await page.locator(".filter-search-input").fill("fix");
    await page.clock.runFor(200);
    await page.waitForFunction(() => document.querySelector(".filter-clear")?.textContent === "Clear 2");
    assert.equal(await page.locator(".filter-clear").getAttribute("title"), "Clear filters");
    await eventually(async () => JSON.stringify(await lastFilters()).includes("fix"), "the text in the view query");
    assert.deepEqual(await lastFilters(), [
      { field: "project", in_: [project.id] },
      { field: "priority", in_: ["urgent"] },
      { field: "text", query: "fix" },
    ]);
    await host.reset();
    await page.locator(".filter-clear").click();
    await eventually(async () => (await runViews()).length === 1, "the run after clearing");
    assert.deepEqual(await lastFilters(), [{ field: "text", query: "fix" }]);
    assert.equal(await page.locator(".filter-search-input").inputValue(), "fix");
    assert.equal(await page.locator(".filter-clear").count(), 0);
  });
});

test("with run_view held 300 ms for team A, switching to team B shows only B's cards", async () => {
  const teamB = await addTeam(host, seed, "Bravo", "BRV");
  await addTask(host, seed, "Only in Bravo", {}, teamB.id);
  await withPage(browser, host, "late answer", async (page) => {
    await waitForBoot(page);
    await showTeam(page, seed.teamName);
    await page.waitForFunction(() => document.querySelectorAll(".card").length > 0);
    await host.reset();
    await host.delayNext("run_view", 300);
    // A's run is held; the switch to B starts a newer one.
    await page.locator(".filter-chip", { hasText: "Normal" }).click();
    await page.locator(".side-team .side-row-label", { hasText: "Bravo" }).click();
    await eventually(async () => countCalls(await host.calls(), "run_view") === 2, "both runs");
    const teams = (await runViews()).map((c) => c.args.teamId);
    assert.deepEqual(teams, [seed.teamId, teamB.id]);
    await page.waitForFunction(() => document.querySelector(".view-title-text")?.textContent === "Bravo");
    await pause(600);
    assert.deepEqual(await cardTitles(page), ["Only in Bravo"]);
    assert.equal(await page.locator(".view-subtitle").textContent(), "1 task");
  });
});
