// The sidebar and its planning actions: the running cycle and starting one,
// saved views and "Filters changed", and the team actions.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import type { Browser, Page } from "playwright-core";
import { addTask, addTeam, firstTeamName, invokeOk, showTeam, start, type Start } from "./chrome-seed";
import { eventually, eventuallyOn, launchBrowser, startHost, waitForBoot, withPage, type TestHost } from "./support";

let browser: Browser;
let host: TestHost;
let seed: Start;
before(async () => {
  [browser, host] = await Promise.all([launchBrowser(), startHost()]);
  seed = await start(host);
  await addTask(host, seed, "Fix the login page", { priority: "urgent" });
  await addTask(host, seed, "Plan the offsite", { priority: "high" });
});
after(async () => {
  await browser?.close();
  await host?.stop();
});

type Call = { command: string; args: Record<string, unknown> };
const callsOf = async (command: string): Promise<Call[]> => (await host.calls()).filter((c) => c.command === command);
const toastSays = (page: Page, text: string) => page.waitForFunction((t) => document.querySelector(".toast")?.textContent === t, text);
const rowAction = async (page: Page, rowText: string, title: string) => {
  const row = page.locator(".side-row", { has: page.locator(".side-row-label", { hasText: rowText }) }).first();
  await row.hover();
  await row.locator(`button[title="${title}"]`).click();
};

test("a running cycle that ends today reads so, offers nothing to finish, and shows its work", async () => {
  const team = await addTeam(host, seed, "Echo", "ECH");
  // The host's clock is the real one: the cycle is placed around it.
  const now = Date.now();
  const cycle = await invokeOk<{ id: string }>(host, "create_cycle", {
    args: { teamId: team.id, name: null, startsAt: new Date(now - 2 * 86400e3).toISOString(), endsAt: new Date(now + 3 * 3600e3).toISOString() },
  });
  await withPage(browser, host, "cycle running", async (page) => {
    await waitForBoot(page);
    await showTeam(page, "Echo");
    const button = page.locator(".cycle-now");
    // The sidebar draws the team's cycle once its planning answers, after the header has switched.
    await page.waitForFunction(() => document.querySelector(".cycle-now .cycle-days")?.textContent === "ends today");
    assert.match((await button.getAttribute("title")) ?? "", /^Show the work in \S+ \d+$/);
    assert.equal(await page.locator(".cycle-figures").textContent(), "0/0 done");
    assert.equal(await page.locator(".cycle-finish").count(), 0);
    await host.reset();
    await button.click();
    await eventually(async () => (await callsOf("run_view")).length === 1, "the cycle's view");
    const spec = (await callsOf("run_view"))[0]!.args.spec as { filters: unknown[] };
    assert.deepEqual(spec.filters, [{ field: "cycle", in_: [cycle.id] }]);
    await page.waitForFunction(() => document.querySelector(".view-header")?.getAttribute("data-subject") === "cycle");
  });
});

test("starting a two-week cycle sends today's local midnight and fourteen days later", async () => {
  const team = await addTeam(host, seed, "Foxtrot", "FOX");
  await withPage(browser, host, "cycle start", async (page) => {
    await waitForBoot(page);
    await showTeam(page, "Foxtrot");
    // The page's clock is pinned to 2 March 2026, 09:30 UTC.
    assert.equal(await page.locator(".cycle-length").inputValue(), "2");
    assert.equal(await page.locator(".cycle-preview").textContent(), "2 weeks, ending 16 Mar");
    await page.locator(".cycle-length").selectOption("1");
    assert.equal(await page.locator(".cycle-preview").textContent(), "One week, ending 9 Mar");
    await page.locator(".cycle-length").selectOption("2");
    await host.reset();
    await page.locator(".cycle-start-button").click();
    await eventually(async () => (await callsOf("create_cycle")).length === 1, "create_cycle");
    assert.deepEqual((await callsOf("create_cycle"))[0]!.args, {
      args: { teamId: team.id, name: null, startsAt: "2026-03-02T00:00:00.000Z", endsAt: "2026-03-16T00:00:00.000Z" },
    });
    await page.waitForFunction(() => /started\.$/.test(document.querySelector(".toast")?.textContent ?? ""));
  });
});

test('"Filters changed" shows only when the view query differs from the saved view, whatever the key order', async () => {
  await withPage(browser, host, "saved view", async (page) => {
    await waitForBoot(page);
    const changed = () => page.locator(".view-changed").count();
    await page.locator(".filter-chip", { hasText: "Urgent" }).click();
    await page.locator('button[title="Save the current filters as a view"]').click();
    await page.locator(".ask .field-input").fill("Hot");
    await page.keyboard.press("Enter");
    await toastSays(page, "Saved “Hot”");
    const saved = (await callsOf("create_view")).at(-1)!;
    assert.deepEqual((saved.args.spec as { filters: unknown }).filters, [{ field: "priority", in_: ["urgent"] }]);
    await page.waitForFunction(() => document.querySelector(".side-row.is-active .side-row-label")?.textContent === "Hot");
    assert.equal(await changed(), 0);

    await page.locator(".filter-chip", { hasText: "Important" }).click();
    await page.waitForFunction(() => document.querySelector(".view-changed"));
    assert.equal(await page.locator(".view-changed-text").textContent(), "Filters changed");
    await page.locator(".view-changed button", { hasText: "Undo" }).click();
    await page.waitForFunction(() => !document.querySelector(".view-changed"));
    const pressed = await page.$$eval('.filter-chip[aria-pressed="true"]', (chips) => chips.map((c) => c.textContent));
    assert.deepEqual(pressed, ["Urgent"]);

    // Applied again from the list the command answers: still nothing changed.
    await page.locator(".side-row-label", { hasText: `All` }).click();
    await page.locator(".side-row-label", { hasText: "Hot" }).click();
    await page.waitForFunction(() => document.querySelector(".view-header")?.getAttribute("data-subject") === "view");
    assert.equal(await changed(), 0);

    await rowAction(page, "Hot", "Delete this view");
    await page.waitForFunction(() => document.querySelector(".view-header")?.getAttribute("data-subject") === "team");
    assert.equal(await page.locator(".side-row-label", { hasText: "Hot" }).count(), 0);
  });
});

test("a new team's key follows its name until edited; a delete typed in another case is refused", async () => {
  await withPage(browser, host, "team actions", async (page) => {
    await waitForBoot(page);
    await page.locator('.side-heading button[title^="New "]').last().click();
    const [name, key] = [page.locator('.ask input[name="name"]'), page.locator('.ask input[name="key"]')];
    await name.pressSequentially("Product design");
    assert.equal(await key.inputValue(), "PRO");
    await key.fill("PD");
    await name.focus();
    await page.keyboard.press("End");
    await page.keyboard.type(" two");
    assert.equal(await key.inputValue(), "PD");
    await page.locator(".ask-confirm").click();
    await toastSays(page, "Added Product design two. Its tasks will be PD-1, PD-2, and so on.");
    await page.waitForFunction(() => document.querySelector(".view-title-text")?.textContent === "Product design two");
    assert.equal(await page.locator(".side-team.is-active .team-key").textContent(), "PD");

    await rowAction(page, "Product design two", "Delete Product design two");
    assert.match((await page.locator(".ask .field-hint").textContent()) ?? "", /This team has no tasks\.$/);
    await page.locator('.ask input[name="confirm"]').fill("product design two");
    await page.locator(".ask-confirm").click();
    await toastSays(page, "Team name did not match.");
    assert.equal((await callsOf("delete_team")).length, 0);

    await rowAction(page, "Product design two", "Delete Product design two");
    await page.locator('.ask input[name="confirm"]').fill("Product design two");
    await page.locator(".ask-confirm").click();
    await toastSays(page, "Deleted team “Product design two”");
    // It was the active team: the window falls back to the first one.
    await page.waitForFunction((team) => document.querySelector(".view-title-text")?.textContent === team, await firstTeamName(host, seed));
  });
});

test("a team deleted elsewhere gives way to the first team", async () => {
  const doomed = await invokeOk<{ id: string }>(host, "add_team", { workspaceId: seed.workspaceId, name: "Doomed", key: "DOO" });
  await withPage(browser, host, "team gone", async (page) => {
    await waitForBoot(page);
    await showTeam(page, "Doomed");
    await invokeOk(host, "delete_team", { id: doomed.id });
    const first = await firstTeamName(host, seed);
    await host.emit("store-changed", null);
    await eventuallyOn(page, () => page.evaluate((team) => document.querySelector(".view-title-text")?.textContent === team, first), "the first team shown");
    // Its columns came with it, or its empty board offers a new task: the board can file again.
    assert.ok((await page.locator(".board-column, .view-content .empty-state-action").count()) > 0, "the first team's board");
    assert.equal(await page.locator(".side-team .side-row-label", { hasText: "Doomed" }).count(), 0);
  });
});
