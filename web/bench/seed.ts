// The seeded workspace the benchmarks run against: one team of two thousand
// tasks (tags, owners, due and start dates over a year, sub-tasks, the five
// kinds of column) and a small team beside it, the same on every run (the
// dates counted from the day it runs).
import { spawnSync } from "node:child_process";
import { loadavg } from "node:os";
import { join } from "node:path";
import type { Browser } from "playwright-core";
import { launchBrowser, startHost, type TestHost } from "../tests/browser/support";

export const TASKS = 2000;
export const RUNS = Number(process.env.WENLO_BENCH_RUNS ?? 10);

export interface Column {
  id: string;
  kind: string;
}

export interface Seeded {
  bigTeam: string;
  columns: Column[];
}

export async function invoke<T>(host: TestHost, command: string, args: Record<string, unknown> = {}): Promise<T> {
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

// Due dates fall over a year centred on the day the bench runs, so that the
// timeline has a year of days to draw and every month of the calendar work.
const DATED_DAYS = 365;
const DAY_MS = 86_400_000;
const today = Math.floor(Date.now() / DAY_MS) * DAY_MS;

function importText(next: () => number): string {
  const day = (offset: number) => new Date(today + offset * DAY_MS).toISOString().slice(0, 10);
  const rows = ["Title,Status,Priority,Labels,Due Date"];
  for (let i = 0; i < TASKS; i++) {
    const words = Array.from({ length: 3 + Math.floor(next() * 9) }, () => pick(next, WORDS));
    const title = `${words.join(" ")} #${i + 1}`.replace(/^./, (c) => c.toUpperCase());
    const tags = Array.from(new Set(Array.from({ length: Math.floor(next() * 5) }, () => pick(next, TAGS)[0])));
    const due = next() < 0.6 ? day(Math.floor(next() * DATED_DAYS) - Math.floor(DATED_DAYS / 2)) : "";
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

export async function seed(host: TestHost): Promise<Seeded> {
  const boot = await invoke<{ workspace: { id: string }; activeTeam: string; currentUserId: string; states: Column[] }>(host, "bootstrap");
  const workspaceId = boot.workspace.id;
  const teamId = boot.activeTeam;
  const next = numbers(18);
  for (const [name, color] of TAGS) await invoke(host, "create_label", { workspaceId, name, color });
  const statusMap = Object.fromEntries(boot.states.map((c) => [c.kind, c.id]));
  await invoke(host, "apply_import", { args: { workspaceId, teamId, text: importText(next), statusMap } });
  const people = [boot.currentUserId, ...addPeople(host, workspaceId)];
  for (const userId of people.slice(1)) await invoke(host, "add_team_member", { teamId, userId });
  const tasks = await invoke<{ id: string; dueDate?: string | null }[]>(host, "list_issues", { teamId });
  // Three in four tasks have an owner; a third of the dated ones start one
  // to six weeks before they are due; a few dozen have sub-tasks.
  const changes = tasks.map((task) => {
    const args: Record<string, unknown> = {};
    if (next() < 0.75) args.assigneeId = pick(next, people);
    if (task.dueDate && next() < 1 / 3) args.startDate = new Date(Date.parse(task.dueDate) - (7 + Math.floor(next() * 36)) * DAY_MS).toISOString();
    return { id: task.id, ...args };
  });
  await inBatches(
    changes.filter((c) => Object.keys(c).length > 1),
    (args) => invoke(host, "update_issue", { args }),
  );
  await inBatches(tasks.slice(0, 40), (task, i) =>
    invoke(host, "create_issue", { args: { workspaceId, teamId, title: `Step ${i + 1}`, parentId: task.id } }),
  );
  const other = await invoke<{ id: string }>(host, "add_team", { workspaceId, name: "Small team", key: "SML" });
  await invoke(host, "create_issue", { args: { workspaceId, teamId: other.id, title: "A lone task" } });
  return { bigTeam: teamId, columns: boot.states };
}

// Other work on the machine moves the figures: the load says how much.
export const load = (): string => loadavg().map((l) => l.toFixed(1)).join(" ");

export function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted.length % 2 ? sorted[(sorted.length - 1) / 2]! : (sorted[sorted.length / 2 - 1]! + sorted[sorted.length / 2]!) / 2;
}

// One line of a table: the name, the median and the worst, and the verdict against the budget.
export function summary(name: string, values: number[], budget: number): string {
  const mid = median(values);
  const worst = Math.max(...values);
  const verdict = worst <= budget ? "within" : mid <= budget ? "median within" : "over";
  return `${name.padEnd(40)}${mid.toFixed(1).padStart(10)}${worst.toFixed(1).padStart(10)}   ${verdict} ${budget} ms`;
}

export const tableHead = (): string => `${"ms".padEnd(40)}${"median".padStart(10)}${"worst".padStart(10)}`;

// Seeds the host and names the big team, with how long the seeding took.
export async function prepare(host: TestHost): Promise<{ seeded: Seeded; bigName: string; seconds: number }> {
  const started = Date.now();
  const seeded = await seed(host);
  const workspaceId = (await invoke<{ workspace: { id: string } }>(host, "bootstrap")).workspace.id;
  const teams = await invoke<{ id: string; name: string }[]>(host, "list_teams", { workspaceId });
  return { seeded, bigName: teams.find((t) => t.id === seeded.bigTeam)!.name, seconds: (Date.now() - started) / 1000 };
}

// A browser and a seeded host for `runs` fresh pages; each run's result is
// collected, then handed to `report`. The load is printed before and after.
export async function benchRuns<R>(
  name: string,
  oneRun: (browser: Browser, host: TestHost, seeded: Seeded, bigName: string, index: number) => Promise<R>,
  report: (runs: R[]) => void,
): Promise<void> {
  const [browser, host] = await Promise.all([launchBrowser(), startHost()]);
  try {
    const { seeded, bigName, seconds } = await prepare(host);
    console.log(`${name}: ${TASKS} tasks seeded in ${seconds.toFixed(1)} s; ${RUNS} runs; load average ${load()}`);
    const runs: R[] = [];
    for (let i = 0; i < RUNS; i++) runs.push(await oneRun(browser, host, seeded, bigName, i));
    console.log(`load average ${load()} at the end`);
    console.log(tableHead());
    report(runs);
  } finally {
    await browser.close();
    await host.stop();
  }
}
