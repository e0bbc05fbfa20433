// The board with two thousand tasks in one team, timed by the page's own
// marks: the first draw after `run_view` answers (at boot, and on switching
// to the team) and a drag from one column to another until the card rests.
// Prints the median and the worst of each over a number of fresh pages.
//   WENLO_WEBHOST=<wenlo-webhost> node board.bench.mjs   (through build/bench.mjs)
import type { Browser, Page } from "playwright-core";
import { openContext, type TestHost } from "../tests/browser/support";
import { benchRuns, summary, TASKS, type Seeded } from "./seed";

const BUDGET_MS = 100;

const measured = (page: Page, name: string): Promise<number> =>
  page
    .waitForFunction((n) => performance.getEntriesByName(n, "measure")[0]?.duration, name, { timeout: 20000 })
    .then((handle) => handle.jsonValue() as Promise<number>);

const clearTimings = (page: Page) => page.evaluate(() => performance.clearMeasures());

async function showTeam(page: Page, name: string): Promise<void> {
  await page.locator(".side-team .side-row-label", { hasText: name }).first().click();
  await page.waitForFunction((team) => document.querySelector(".view-title-text")?.textContent === team, name);
}

async function dragAcross(page: Page, from: string, to: string): Promise<void> {
  const card = (await page.locator(`.board-column[data-group-key="${from}"] .card`).first().boundingBox())!;
  const target = (await page.locator(`.board-column[data-group-key="${to}"] .card`).first().boundingBox())!;
  await page.mouse.move(card.x + card.width / 2, card.y + card.height / 2);
  await page.mouse.down();
  await page.mouse.move(target.x + target.width / 2, target.y + target.height / 3, { steps: 8 });
  await page.mouse.up();
}

interface Run {
  boot: number;
  switched: number;
  drag: number;
}

// WENLO_BENCH_TRACE=<file> keeps a Chromium trace of the first run's switch and drag.
const TRACE = process.env.WENLO_BENCH_TRACE ?? "";

async function oneRun(browser: Browser, host: TestHost, s: Seeded, bigName: string, trace: boolean): Promise<Run> {
  const context = await openContext(browser);
  const page = await context.newPage();
  page.on("pageerror", (error) => console.error(`page error: ${error.message}`));
  try {
    await page.goto(host.url);
    // Not the suites' waitForBoot: moving a clock installs Playwright's fake
    // one, whose performance object keeps no marks.
    await page.waitForFunction(() => document.body.classList.contains("app-ready"), null, { timeout: 20000 });
    const boot = await measured(page, "board:first-draw");
    const opened = await page.evaluate(() => document.querySelector(".view-title-text")?.textContent);
    if (opened !== bigName) throw new Error(`the page opened on ${opened}, not on the team of ${TASKS} tasks`);
    await showTeam(page, "Small team");
    await page.waitForSelector(".board .card");
    await clearTimings(page);
    if (trace) await browser.startTracing(page, { path: TRACE, screenshots: false });
    await showTeam(page, bigName);
    const switched = await measured(page, "board:first-draw");
    // A person looks before dragging; the rest of the board is in by then.
    await page.waitForTimeout(800);
    await clearTimings(page);
    const kind = (k: string) => s.columns.find((c) => c.kind === k)!.id;
    await dragAcross(page, kind("unstarted"), kind("started"));
    const drag = await measured(page, "drag:move");
    if (trace) await browser.stopTracing();
    return { boot, switched, drag };
  } finally {
    await context.close();
  }
}

await benchRuns(
  "board bench",
  (browser, host, s, bigName, i) => oneRun(browser, host, s, bigName, i === 0 && TRACE !== ""),
  (runs) => {
    console.log(summary("first draw, at boot", runs.map((r) => r.boot), BUDGET_MS));
    console.log(summary("first draw, switching to the team", runs.map((r) => r.switched), BUDGET_MS));
    console.log(summary("drag to another column, to rest", runs.map((r) => r.drag), BUDGET_MS));
  },
);
