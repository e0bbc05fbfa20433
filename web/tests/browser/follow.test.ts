// The window in step with itself: a change made here redraws the one card it
// touched and every count that depends on it (the sidebar, the cycle's
// progress, projects, the view header), a team switch asks for its tasks
// once, and panels give back every listener they took from the page.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import type { Browser, Page } from "playwright-core";
import { addProject, addTask, addTeam, invokeOk, showTeam, start, type Start } from "./chrome-seed";
import { countCalls, eventually, launchBrowser, startHost, untilInPage, waitForBoot, withPage, type TestHost } from "./support";

interface Column {
  id: string;
  name: string;
  kind: string;
}

let browser: Browser;
let host: TestHost;
let seed: Start;
let teams = 0;

before(async () => {
  [browser, host] = await Promise.all([launchBrowser(), startHost()]);
  seed = await start(host);
});
after(async () => {
  await browser?.close();
  await host?.stop();
});

// Each test works in a team of its own, so that no count sees another's tasks.
async function freshTeam(titles: string[]): Promise<{ name: string; id: string; columns: Column[]; tasks: string[] }> {
  const n = ++teams;
  const team = await addTeam(host, seed, `Follow ${n}`, `FL${n}`);
  const tasks: string[] = [];
  for (const title of titles) tasks.push((await addTask(host, seed, title, {}, team.id)).id);
  const columns = await invokeOk<Column[]>(host, "list_workflow_states", { teamId: team.id });
  return { name: team.name, id: team.id, columns, tasks };
}

const kind = (columns: Column[], k: string) => columns.find((c) => c.kind === k)!;
const sideCount = (page: Page, label: string) =>
  page.evaluate((l) => [...document.querySelectorAll(".side-row")].find((r) => r.querySelector(".side-row-label")?.textContent === l)?.querySelector(".side-row-count")?.textContent, label);
const subtitle = (page: Page) => page.evaluate(() => document.querySelector(".view-subtitle")?.textContent);
const panel = (page: Page) => page.locator(".detail-panel:not(.is-closing)");

async function openTask(page: Page, id: string): Promise<void> {
  await page.locator(`.card[data-issue-id="${id}"]`).click();
  await page.waitForFunction(() => (document.querySelector<HTMLTextAreaElement>(".detail-panel:not(.is-closing) .detail-title")?.value.length ?? 0) > 0);
}

// Marks every card on screen, so that a test can tell which were drawn again.
const markCards = (page: Page) => page.evaluate(() => document.querySelectorAll<HTMLElement>(".card").forEach((c) => (c.dataset.seen = "1")));
const redrawnCards = (page: Page) => page.$$eval(".board .card:not([data-seen])", (cards) => cards.map((c) => (c as HTMLElement).dataset.issueId));

describe("counts follow every change made here", () => {
  test("a drag into the done column counts in the sidebar's Done at once", async () => {
    const team = await freshTeam(["Draft the plan", "Book the room"]);
    await withPage(browser, host, "drag counts", async (page) => {
      await waitForBoot(page);
      await showTeam(page, team.name);
      assert.equal(await sideCount(page, "Done"), "0");
      const done = kind(team.columns, "completed");
      const card = (await page.locator(`.card[data-issue-id="${team.tasks[0]}"]`).boundingBox())!;
      const column = (await page.locator(`.board-column[data-group-key="${done.id}"] .board-column-cards`).boundingBox())!;
      await page.mouse.move(card.x + card.width / 2, card.y + card.height / 2);
      await page.mouse.down();
      await page.mouse.move(column.x + column.width / 2, column.y + 10, { steps: 6 });
      await page.mouse.up();
      await page.waitForFunction(() => document.querySelector(".side-row-count") !== null);
      await eventually(async () => (await sideCount(page, "Done")) === "1", "Done 1");
      assert.equal(await sideCount(page, "In progress"), "0");
    });
  });

  test("a task filed in a cycle's view counts in the header and in the cycle's progress", async () => {
    const team = await freshTeam(["Already in it"]);
    const now = Date.now();
    const cycle = await invokeOk<{ id: string }>(host, "create_cycle", {
      args: { teamId: team.id, name: "Spring", startsAt: new Date(now - 86400e3).toISOString(), endsAt: new Date(now + 7 * 86400e3).toISOString() },
    });
    await invokeOk(host, "set_issue_cycle", { issueId: team.tasks[0], cycleId: cycle.id });
    await withPage(browser, host, "file into a cycle", async (page) => {
      await waitForBoot(page);
      await showTeam(page, team.name);
      await page.locator(".cycle-now").click();
      await eventually(async () => (await subtitle(page)) === "1 task in Spring", "the cycle's view");
      assert.match((await page.locator(".cycle-figures").textContent()) ?? "", /^0\/1 done/);
      await page.keyboard.press("c");
      await page.locator(".ask input").fill("Filed into the cycle");
      await page.locator(".ask-confirm").click();
      await eventually(async () => (await subtitle(page)) === "2 tasks in Spring", "the header's count");
      await eventually(async () => (await page.locator(".cycle-figures").textContent())?.startsWith("0/2 done"), "the cycle's progress");
    });
  });

  test("a task given a project in the panel counts in the project's figure", async () => {
    const team = await freshTeam(["Join the project"]);
    const project = await addProject(host, seed, `Launch ${teams}`);
    await withPage(browser, host, "project counts", async (page) => {
      await waitForBoot(page);
      await showTeam(page, team.name);
      const figure = () => page.evaluate((name) => [...document.querySelectorAll(".side-row")].find((r) => r.querySelector(".side-row-label")?.textContent === name)?.querySelector(".side-row-count")?.textContent, project.name);
      await eventually(async () => (await figure()) === "—", "the project listed with no work");
      await openTask(page, team.tasks[0]!);
      await panel(page).locator('[data-field="project"] select').selectOption(project.id);
      await eventually(async () => (await figure()) === "0%", "the project's figure");
    });
  });

  test("a tag made in the panel shows on the card at once", async () => {
    const team = await freshTeam(["Needs a tag"]);
    const name = `Tagged ${teams}`;
    await withPage(browser, host, "new tag on the card", async (page) => {
      await waitForBoot(page);
      await showTeam(page, team.name);
      await openTask(page, team.tasks[0]!);
      await panel(page).locator(".detail-tag-new").click();
      await page.locator(".ask input").fill(name);
      await page.locator(".ask-confirm").click();
      await page.locator(`.card[data-issue-id="${team.tasks[0]}"] .chip`, { hasText: name }).waitFor({ timeout: 5000 });
    });
  });
});

describe("one change, one card", () => {
  test("a new title from the panel redraws its card only and asks for no view", async () => {
    const team = await freshTeam(["First", "Second", "Third"]);
    await withPage(browser, host, "one card", async (page) => {
      await waitForBoot(page);
      await showTeam(page, team.name);
      await openTask(page, team.tasks[1]!);
      await markCards(page);
      await host.reset();
      await panel(page).locator(".detail-title").fill("Second, renamed");
      await panel(page).locator(".detail-title").blur();
      await page.locator(`.card[data-issue-id="${team.tasks[1]}"] .card-title`, { hasText: "Second, renamed" }).waitFor({ timeout: 5000 });
      assert.deepEqual(await redrawnCards(page), [team.tasks[1]]);
      assert.equal(countCalls(await host.calls(), "run_view"), 0);
    });
  });

  test("a new column from the panel moves the card before the view answers", async () => {
    const team = await freshTeam(["Move me", "Stay here"]);
    const started = kind(team.columns, "started");
    await withPage(browser, host, "status from the panel", async (page) => {
      await waitForBoot(page);
      await showTeam(page, team.name);
      await openTask(page, team.tasks[0]!);
      await markCards(page);
      // The view's answer is held back: the card moves on the task's own answer.
      await host.failNext("run_view", { code: "internal", message: "held" });
      await panel(page).locator('[data-field="state"] select').selectOption(started.id);
      await page.locator(`.board-column[data-group-key="${started.id}"] .card[data-issue-id="${team.tasks[0]}"]`).waitFor({ timeout: 5000 });
      assert.equal(await page.locator(`.board-column[data-group-key="${started.id}"] .board-column-count`).textContent(), "1");
      assert.deepEqual(await redrawnCards(page), [team.tasks[0]]);
      await eventually(async () => (await sideCount(page, "In progress")) === "1", "the sidebar's count");
    });
  });

  test("a new column from the panel shows before the command answers, and a refused one goes back", async () => {
    const team = await freshTeam(["Try to move me"]);
    const started = kind(team.columns, "started");
    const id = team.tasks[0]!;
    await withPage(browser, host, "status refused", async (page) => {
      const inColumn = (column: string) => page.locator(`.board-column[data-group-key="${column}"] .card[data-issue-id="${id}"]`);
      await waitForBoot(page);
      await showTeam(page, team.name);
      const home = (await page.locator(`.card[data-issue-id="${id}"]`).evaluate((c) => (c.closest(".board-column") as HTMLElement).dataset.groupKey))!;
      await openTask(page, id);
      // Held back far longer than the wait for the board: the card must move on its own.
      await host.delayNext("update_issue", 15000);
      await panel(page).locator('[data-field="state"] select').selectOption(started.id);
      await inColumn(started.id).waitFor({ timeout: 5000 });
      const stored = async () => ((await host.invoke("issue_detail", { id })).value as { issue: { stateId: string } } | undefined)?.issue.stateId;
      await eventually(async () => (await stored()) === started.id, "the held save", 30000);

      // Refused: the card goes back where it was stored.
      await host.failNext("update_issue", { code: "conflict", message: "That column is locked." });
      await panel(page).locator('[data-field="state"] select').selectOption(home);
      await page.waitForFunction(() => [...document.querySelectorAll(".toast")].some((n) => n.textContent === "That column is locked."));
      await inColumn(started.id).waitFor({ timeout: 5000 });
      assert.equal(await inColumn(home).count(), 0);
    });
  });
});

test("a team switch asks for the team's tasks once", async () => {
  const team = await freshTeam(["Only one"]);
  await withPage(browser, host, "one request per switch", async (page) => {
    await waitForBoot(page);
    await host.reset();
    await showTeam(page, team.name);
    await page.locator(`.card[data-issue-id="${team.tasks[0]}"]`).waitFor();
    const calls = await host.calls();
    assert.equal(countCalls(calls, "list_issues"), 0);
    assert.equal(countCalls(calls, "run_view"), 1);
  });
});

// Every open and close of a panel or overlay, as a person would do it; each
// closes with Escape, through the stack of open layers.
const OPENERS: { name: string; shows: string; open: (page: Page, task: string) => Promise<unknown> }[] = [
  { name: "task panel", shows: ".detail-panel", open: (page, task) => page.locator(`.card[data-issue-id="${task}"]`).click() },
  { name: "updates", shows: ".updates-panel", open: (page) => page.locator(".topbar-updates").click() },
  { name: "palette", shows: ".palette", open: (page) => page.keyboard.press("Control+k") },
  { name: "shortcuts", shows: ".shortcuts-sheet", open: (page) => page.keyboard.press("?") },
  { name: "settings menu", shows: ".settings-menu", open: (page) => page.locator(".topbar-settings").click() },
  { name: "card menu", shows: ".card-menu", open: (page, task) => page.locator(`.card[data-issue-id="${task}"]`).click({ button: "right" }) },
  { name: "column editor", shows: ".column-editor", open: (page) => page.locator(".board-column-edit").first().click() },
  { name: "question", shows: ".ask", open: (page) => page.locator(".view-new").click() },
];
const ROUNDS = 50;

test("opening and closing each panel fifty times leaves the page's listeners as they were", async () => {
  const team = await freshTeam(["Open me"]);
  await withPage(browser, host, "listeners given back", async (page) => {
    await waitForBoot(page);
    await showTeam(page, team.name);
    const cdp = await page.context().newCDPSession(page);
    const listeners = async () => {
      const counts: number[] = [];
      for (const expression of ["document", "window", "document.body"]) {
        const { result } = await cdp.send("Runtime.evaluate", { expression });
        counts.push((await cdp.send("DOMDebugger.getEventListeners", { objectId: result.objectId! })).listeners.length);
      }
      return counts;
    };
    // A panel's way out plays on the page's clock: the waits move it.
    const settled = () => untilInPage(page, () => !document.querySelector(".is-closing"));
    // Once each first: what a panel sets up for the page's whole life (the
    // stack of layers' one Escape listener) is set up then.
    const round = async (opener: (typeof OPENERS)[number]) => {
      await opener.open(page, team.tasks[0]!);
      // The task panel is drawn once its task has come.
      await page.locator(`${opener.shows}:not(.is-closing)${opener.name === "task panel" ? " .detail-title" : ""}`).waitFor();
      await page.keyboard.press("Escape");
      await untilInPage(page, (s) => !document.querySelector(`${s}:not(.is-closing)`), opener.shows);
    };
    for (const opener of OPENERS) await round(opener);
    await settled();
    const before = await listeners();
    for (const opener of OPENERS) {
      for (let i = 0; i < ROUNDS; i++) await round(opener);
      await settled();
      assert.deepEqual(await listeners(), before, `after the ${opener.name}`);
    }
  });
});
