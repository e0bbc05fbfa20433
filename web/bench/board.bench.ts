// The board with two thousand tasks in one team, timed by the page's own
// marks: the first draw after `run_view` answers (at boot, and on switching
// to the team) and a drag from one column to another until the card rests.
// Prints the median and the worst of each over a number of fresh pages.
//   WENLO_WEBHOST=<wenlo-webhost> node board.bench.mjs   (through build/bench.mjs)
import { spawnSync } from "node:child_process";
import { loadavg } from "node:os";
import { join } from "node:path";
import type { Browser, Page } from "playwright-core";
import { launchBrowser, openContext, startHost, type TestHost } from "../tests/browser/support";

const TASKS = 2000;
const RUNS = Number(process.env.WENLO_BENCH_RUNS ?? 10);
const BUDGET_MS = 100;

interface Column {
  id: string;
  kind: string;
}

interface Seeded {
  bigTeam: string;
  columns: Column[];
}

async function invoke<T>(host: TestHost, command: string, args: Record<string, unknown> = {}): Promise<T> {
  const answer = await host.invoke(command, args);
  if (!answer.ok) throw new Error(`${command}: ${JSON.stringify(answer.error)}`);
  return answer.value as T;
}

// A fixed pseudo-random sequence, so that every run seeds the same board.
function numbers(seed: number): () => number {
  let state = seed;
  return () => {
    state = (state * 1103515245 + 12345) % 2147483648;
    return state / 2147483648;
  };
}

const TAGS: [string, string][] = [
  ["Bug", "#e5484d"],
  ["Design", "#8e4ec6"],
  ["Performance", "#12a594"],
  ["Improvement", "#1f6feb"],
  ["Docs", "#b36b00"],
  ["Sync", "#f76808"],
  ["Import", "#22c55e"],
  ["Security", "#d6409f"],
];
const KINDS: [string, number][] = [
  ["backlog", 0.3],
  ["unstarted", 0.25],
  ["started", 0.15],
  ["completed", 0.25],
  ["canceled", 0.05],
];
const PRIORITIES = ["urgent", "high", "medium", "low", "none"];
const WORDS = "sync board card column drag filter cycle project goal export import theme keyboard palette sticky note search tag owner due".split(" ");
const PEOPLE = ["Ada Quinn", "Bo Lindqvist", "Chidi Okafor", "Dana Ruiz"];

const pick = <T>(next: () => number, list: readonly T[]): T => list[Math.floor(next() * list.length)]!;

function kindOf(next: () => number): string {
  let r = next();
  for (const [kind, share] of KINDS) if ((r -= share) < 0) return kind;
  return "backlog";
}

function importText(next: () => number): string {
  const day = (offset: number) => new Date(Date.UTC(2026, 2, 2) + offset * 86_400_000).toISOString().slice(0, 10);
  const rows = ["Title,Status,Priority,Labels,Due Date"];
  for (let i = 0; i < TASKS; i++) {
    const words = Array.from({ length: 3 + Math.floor(next() * 9) }, () => pick(next, WORDS));
    const title = `${words.join(" ")} #${i + 1}`.replace(/^./, (c) => c.toUpperCase());
    const tags = Array.from(new Set(Array.from({ length: Math.floor(next() * 5) }, () => pick(next, TAGS)[0])));
    const due = next() < 0.6 ? day(Math.floor(next() * 60) - 20) : "";
    rows.push([title, kindOf(next), pick(next, PRIORITIES), tags.join(";"), due].map((c) => `"${c}"`).join(","));
  }
  return rows.join("\n");
}

// People other than the user exist only through sync or invitations; the
// bench writes them straight into the database, then joins them to the team.
function addPeople(host: TestHost, workspaceId: string): string[] {
  const ids = PEOPLE.map((_, i) => `bench-person-${i + 1}`);
  const sql = PEOPLE.map(
    (name, i) =>
      `INSERT INTO users (id, email, display_name, created_at) VALUES ('${ids[i]}', 'p${i + 1}@example.com', '${name}', '2026-01-01T09:00:00Z');` +
      `INSERT INTO workspace_members (workspace_id, user_id, role, joined_at) VALUES ('${workspaceId}', '${ids[i]}', 'member', '2026-01-01T09:00:00Z');`,
  ).join("");
  const run = spawnSync("sqlite3", ["-cmd", ".timeout 5000", join(host.home, "data", "Wenlo", "wenlo.db"), sql], { encoding: "utf8" });
  if (run.status !== 0) throw new Error(`sqlite3: ${run.stderr}`);
  return ids;
}

// Runs `work` over `items` a few at a time.
async function inBatches<T>(items: T[], work: (item: T, index: number) => Promise<unknown>, width = 8): Promise<void> {
  for (let i = 0; i < items.length; i += width) await Promise.all(items.slice(i, i + width).map((item, j) => work(item, i + j)));
}

async function seed(host: TestHost): Promise<Seeded> {
  const boot = await invoke<{ workspace: { id: string }; activeTeam: string; currentUserId: string; states: Column[] }>(host, "bootstrap");
  const workspaceId = boot.workspace.id;
  const teamId = boot.activeTeam;
  const next = numbers(18);
  for (const [name, color] of TAGS) await invoke(host, "create_label", { workspaceId, name, color });
  const statusMap = Object.fromEntries(boot.states.map((c) => [c.kind, c.id]));
  await invoke(host, "apply_import", { args: { workspaceId, teamId, text: importText(next), statusMap } });
  const people = [boot.currentUserId, ...addPeople(host, workspaceId)];
  for (const userId of people.slice(1)) await invoke(host, "add_team_member", { teamId, userId });
  const tasks = await invoke<{ id: string }[]>(host, "list_issues", { teamId });
  // Three in four tasks have an owner; a few dozen have sub-tasks.
  await inBatches(
    tasks.filter(() => next() < 0.75),
    (task) => invoke(host, "update_issue", { args: { id: task.id, assigneeId: pick(next, people) } }),
  );
  await inBatches(tasks.slice(0, 40), (task, i) =>
    invoke(host, "create_issue", { args: { workspaceId, teamId, title: `Step ${i + 1}`, parentId: task.id } }),
  );
  const other = await invoke<{ id: string }>(host, "add_team", { workspaceId, name: "Small team", key: "SML" });
  await invoke(host, "create_issue", { args: { workspaceId, teamId: other.id, title: "A lone task" } });
  return { bigTeam: teamId, columns: boot.states };
}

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

function summary(name: string, values: number[]): string {
  const sorted = [...values].sort((a, b) => a - b);
  const median = sorted.length % 2 ? sorted[(sorted.length - 1) / 2]! : (sorted[sorted.length / 2 - 1]! + sorted[sorted.length / 2]!) / 2;
  const worst = sorted.at(-1)!;
  const verdict = worst <= BUDGET_MS ? "within" : median <= BUDGET_MS ? "median within" : "over";
  return `${name.padEnd(34)}${median.toFixed(1).padStart(10)}${worst.toFixed(1).padStart(10)}   ${verdict} ${BUDGET_MS} ms`;
}

async function main(): Promise<void> {
  const [browser, host] = await Promise.all([launchBrowser(), startHost()]);
  try {
    const started = Date.now();
    const s = await seed(host);
    const teams = await invoke<{ id: string; name: string }[]>(host, "list_teams", { workspaceId: (await invoke<{ workspace: { id: string } }>(host, "bootstrap")).workspace.id });
    const bigName = teams.find((t) => t.id === s.bigTeam)!.name;
    // Other work on the machine moves these figures: the load says how much.
    const load = loadavg().map((l) => l.toFixed(1)).join(" ");
    console.log(`board bench: ${TASKS} tasks seeded in ${((Date.now() - started) / 1000).toFixed(1)} s; ${RUNS} runs; load average ${load}`);
    const runs: Run[] = [];
    for (let i = 0; i < RUNS; i++) runs.push(await oneRun(browser, host, s, bigName, i === 0 && TRACE !== ""));
    console.log(`${"ms".padEnd(34)}${"median".padStart(10)}${"worst".padStart(10)}`);
    console.log(summary("first draw, at boot", runs.map((r) => r.boot)));
    console.log(summary("first draw, switching to the team", runs.map((r) => r.switched)));
    console.log(summary("drag to another column, to rest", runs.map((r) => r.drag)));
  } finally {
    await browser.close();
    await host.stop();
  }
}

await main();
