// The main window on a team of two thousand tasks, timed in the page from the
// person's own input (its event's time stamp) to the first frame painted after
// the screen shows the result: switching to the team, clearing a search,
// changing a task's column in its panel, filing a task (to its card and its toast), scrolling a long
// column and typing in the palette. Median and worst over fresh pages.
//   WENLO_WEBHOST=<wenlo-webhost> node window.bench.mjs   (through build/bench.mjs)
import { renameSync, rmSync } from "node:fs";
import type { Browser, Page } from "playwright-core";
import { openContext, type TestHost } from "../tests/browser/support";
import { benchRuns, summary, type Seeded } from "./seed";

// The filter bar applies typing after this pause; the clear is timed from the end of it.
const TYPING_PAUSE_MS = 160;

// What the screen must show before the next painted frame ends the timing.
type Until =
  | { kind: "team"; title: string; cards: number }
  | { kind: "cards"; at: number }
  // The card is drawn in the column, or the column counts it and the card is
  // drawn nowhere else: a long column draws only the cards near the screen.
  | { kind: "in-column"; column: string; id: string; count: number }
  | { kind: "filed"; title: string }
  | { kind: "painted" };

interface Start {
  event: string;
  // Only events on (or in) this element start the timing.
  on?: string;
  delay?: number;
}

// Arms one timing in the page; `took` reads it once it is there.
async function arm(page: Page, start: Start, until: Until): Promise<void> {
  await page.evaluate(
    ({ start, until }) => {
      const w = window as unknown as { __took?: number };
      w.__took = undefined;
      const met = (): boolean => {
        if (until.kind === "painted") return true;
        if (until.kind === "team") return document.querySelector(".view-title-text")?.textContent === until.title && document.querySelectorAll(".board .card").length >= until.cards;
        if (until.kind === "cards") return document.querySelectorAll(".board .card").length >= until.at && !document.querySelector(".view-content .empty-state");
        if (until.kind === "in-column") {
          const column = document.querySelector(`.board-column[data-group-key="${until.column}"]`);
          if (column?.querySelector(`.card[data-issue-id="${until.id}"]`)) return true;
          return column?.querySelector(".board-column-count")?.textContent === String(until.count) && !document.querySelector(`.board .card[data-issue-id="${until.id}"]`);
        }
        // Filed: its card is drawn and the toast names it.
        const card = [...document.querySelectorAll<HTMLElement>(".board .card")].some((c) => c.querySelector(".card-title")?.textContent === until.title);
        return card && (document.querySelector(".toast.is-visible")?.textContent ?? "").startsWith("Added");
      };
      const listener = (event: Event) => {
        if (start.on && !(event.target instanceof Element && event.target.closest(start.on))) return;
        document.removeEventListener(start.event, listener, true);
        const from = event.timeStamp + (start.delay ?? 0);
        const poll = () => {
          if (met()) requestAnimationFrame(() => setTimeout(() => (w.__took = performance.now() - from), 0));
          else requestAnimationFrame(poll);
        };
        poll();
      };
      document.addEventListener(start.event, listener, true);
    },
    { start, until },
  );
}

const took = (page: Page): Promise<number> =>
  page.waitForFunction(() => (window as unknown as { __took?: number }).__took, null, { timeout: 30000 }).then((h) => h.jsonValue() as Promise<number>);

async function clickTeam(page: Page, name: string): Promise<void> {
  await page.locator(".side-team .side-row-label", { hasText: name }).first().click();
}

interface Run {
  switched: number;
  cleared: number;
  moved: number;
  filed: number;
  filedScroll: number;
  frames: number[];
  keys: number[];
}

// Frame lengths while the view scrolls down a long column by the wheel.
async function scrollFrames(page: Page): Promise<number[]> {
  await page.evaluate(() => {
    const w = window as unknown as { __frames: number[]; __framing: boolean };
    w.__frames = [];
    w.__framing = true;
    let last = performance.now();
    const tick = (now: number) => {
      w.__frames.push(now - last);
      last = now;
      if (w.__framing) requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
  });
  const box = (await page.locator(".view-content").boundingBox())!;
  await page.mouse.move(box.x + 160, box.y + box.height / 2);
  for (let i = 0; i < 40; i++) {
    await page.mouse.wheel(0, 400);
    await page.waitForTimeout(30);
  }
  return page.evaluate(() => {
    const w = window as unknown as { __frames: number[]; __framing: boolean };
    w.__framing = false;
    // The first frame measures from the arming, not a frame.
    return w.__frames.slice(1);
  });
}

// WENLO_BENCH_TRACE=<file> keeps a Chromium trace of the scroll of the run
// with the longest frame: every run is traced, the others are let go.
const TRACE = process.env.WENLO_BENCH_TRACE ?? "";
const traceOf = (run: number): string => `${TRACE}.run${run}`;

function keepWorstTrace(runs: Run[]): void {
  const longest = runs.map((r) => Math.max(...r.frames));
  const worst = longest.indexOf(Math.max(...longest));
  renameSync(traceOf(worst), TRACE);
  for (let i = 0; i < runs.length; i++) if (i !== worst) rmSync(traceOf(i), { force: true });
  console.log(`trace of run ${worst + 1} (its longest frame ${longest[worst]!.toFixed(0)} ms) in ${TRACE}`);
}

async function oneRun(browser: Browser, host: TestHost, s: Seeded, bigName: string, trace: string): Promise<Run> {
  const context = await openContext(browser);
  const page = await context.newPage();
  page.on("pageerror", (error) => console.error(`page error: ${error.message}`));
  const column = (k: string) => s.columns.find((c) => c.kind === k)!.id;
  try {
    await page.goto(host.url);
    await page.waitForFunction(() => document.body.classList.contains("app-ready"), null, { timeout: 30000 });
    await page.waitForFunction(() => document.querySelectorAll(".board .card").length >= 20, null, { timeout: 30000 });

    // Switching to the team, from the small one.
    await clickTeam(page, "Small team");
    await page.waitForFunction(() => document.querySelector(".view-title-text")?.textContent === "Small team" && document.querySelectorAll(".board .card").length === 1);
    await arm(page, { event: "click", on: ".side-team" }, { kind: "team", title: bigName, cards: 20 });
    await clickTeam(page, bigName);
    const switched = await took(page);
    await page.waitForTimeout(800);

    // Clearing a search back to every card.
    await page.locator(".filter-search-input").fill("zzzz nothing like this");
    await page.waitForSelector(".view-content .empty-state", { timeout: 30000 });
    await arm(page, { event: "input", on: ".filter-search-input", delay: TYPING_PAUSE_MS }, { kind: "cards", at: 20 });
    await page.locator(".filter-search-input").fill("");
    const cleared = await took(page);
    await page.waitForTimeout(800);

    // A new column from the task panel, until the board shows the card there.
    const id = (await page.locator(`.board-column[data-group-key="${column("unstarted")}"] .card`).first().getAttribute("data-issue-id"))!;
    await page.locator(`.card[data-issue-id="${id}"]`).click();
    await page.waitForFunction(() => (document.querySelector<HTMLTextAreaElement>(".detail-panel:not(.is-closing) .detail-title")?.value.length ?? 0) > 0);
    const count = Number(await page.locator(`.board-column[data-group-key="${column("started")}"] .board-column-count`).textContent()) + 1;
    await arm(page, { event: "change", on: '[data-field="state"]' }, { kind: "in-column", column: column("started"), id, count });
    await page.locator('.detail-panel:not(.is-closing) [data-field="state"] select').selectOption(column("started"));
    const moved = await took(page);
    await page.keyboard.press("Escape");
    await page.waitForTimeout(500);

    // Filing a task, from the confirm to its card in sight.
    const title = `Filed by the bench ${Math.random().toString(36).slice(2, 8)}`;
    const scroller = page.locator(".view-content");
    const top = await scroller.evaluate((n) => n.scrollTop);
    await page.locator(".view-new").click();
    await page.locator(".ask input").fill(title);
    await arm(page, { event: "click", on: ".ask-confirm" }, { kind: "filed", title });
    await page.locator(".ask-confirm").click();
    const filed = await took(page);
    await page.waitForTimeout(1500);
    const filedScroll = Math.abs((await scroller.evaluate((n) => n.scrollTop)) - top);

    // Scrolling down the long columns.
    await scroller.evaluate((n) => (n.scrollTop = 0));
    await page.waitForTimeout(300);
    if (trace) await browser.startTracing(page, { path: trace, screenshots: false });
    const frames = await scrollFrames(page);
    if (trace) await browser.stopTracing();

    // Each keystroke in the palette, until the frame that shows its list.
    await page.keyboard.press("Control+k");
    await page.waitForSelector(".palette-input");
    const keys: number[] = [];
    for (const ch of "sync board") {
      await arm(page, { event: "keydown", on: ".palette-input" }, { kind: "painted" });
      await page.keyboard.press(ch === " " ? "Space" : ch);
      keys.push(await took(page));
    }
    return { switched, cleared, moved, filed, filedScroll, frames, keys };
  } finally {
    await context.close();
  }
}

await benchRuns("window bench", (browser, host, s, bigName, i) => oneRun(browser, host, s, bigName, TRACE ? traceOf(i) : ""), (runs) => {
  console.log(summary("switch to the team", runs.map((r) => r.switched), 150));
  console.log(summary(`clear a search (after its ${TYPING_PAUSE_MS} ms pause)`, runs.map((r) => r.cleared), 100));
  console.log(summary("column changed in the panel, on the board", runs.map((r) => r.moved), 50));
  console.log(summary("file a task, to its card and toast", runs.map((r) => r.filed), 100));
  console.log(summary("scroll: the longest frame of a run", runs.map((r) => Math.max(...r.frames)), 33));
  console.log(summary("palette: the slowest keystroke of a run", runs.map((r) => Math.max(...r.keys)), 16));
  const frames = runs.flatMap((r) => r.frames);
  console.log(`scroll frames: ${frames.length}, over 33 ms: ${frames.filter((f) => f > 33).length}; filing scrolled the board by at most ${Math.max(...runs.map((r) => r.filedScroll)).toFixed(0)} px`);
  if (TRACE) keepWorstTrace(runs);
});
