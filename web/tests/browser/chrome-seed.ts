// Seeds for the chrome's suites, through the host's command endpoint (and,
// for unread updates that only another person's action would make, straight
// into the database file).
import { spawnSync } from "node:child_process";
import { join } from "node:path";
import type { Page } from "playwright-core";
import type { TestHost } from "./support";

export interface Start {
  workspaceId: string;
  userId: string;
  teamId: string;
  teamName: string;
}

export async function invokeOk<T>(host: TestHost, command: string, args: Record<string, unknown> = {}): Promise<T> {
  const answer = await host.invoke(command, args);
  if (!answer.ok) throw new Error(`${command}: ${JSON.stringify(answer.error)}`);
  return answer.value as T;
}

export async function start(host: TestHost): Promise<Start> {
  const boot = await invokeOk<{ workspace: { id: string }; currentUserId: string; activeTeam: string; teams: { id: string; name: string }[] }>(host, "bootstrap");
  const team = boot.teams.find((t) => t.id === boot.activeTeam)!;
  return { workspaceId: boot.workspace.id, userId: boot.currentUserId, teamId: team.id, teamName: team.name };
}

// The filed task (the command also answers the tags it put on).
export async function addTask(host: TestHost, s: Start, title: string, extra: Record<string, unknown> = {}, teamId = s.teamId): Promise<{ id: string; number: number }> {
  const filed = await invokeOk<{ issue: { id: string; number: number } }>(host, "create_issue", { args: { workspaceId: s.workspaceId, teamId, title, ...extra } });
  return filed.issue;
}

export const addTeam = (host: TestHost, s: Start, name: string, key: string) =>
  invokeOk<{ id: string; name: string; key: string }>(host, "add_team", { workspaceId: s.workspaceId, name, key });

export const addProject = (host: TestHost, s: Start, name: string) => invokeOk<{ id: string; name: string }>(host, "create_project", { workspaceId: s.workspaceId, name });

// Runs statements straight on the host's database file, for what only
// another person or another device would write.
export function runSql(host: TestHost, sql: string): void {
  const run = spawnSync("sqlite3", ["-cmd", ".timeout 5000", join(host.home, "data", "Wenlo", "wenlo.db"), sql], { encoding: "utf8" });
  if (run.status !== 0) throw new Error(`sqlite3: ${run.stderr}`);
}

// A text as an SQL literal.
export const sqlText = (value: string | null): string => (value === null ? "NULL" : `'${value.replaceAll("'", "''")}'`);

let seeded = 0;

// Unread updates for the current user about one task.
export function addUnread(host: TestHost, s: Start, issueId: string, count: number): void {
  const from = seeded;
  seeded += count;
  const sql =
    `WITH RECURSIVE n(i) AS (SELECT ${from + 1} UNION ALL SELECT i + 1 FROM n WHERE i < ${from + count}) ` +
    `INSERT INTO notifications (id, workspace_id, user_id, issue_id, actor_id, payload, created_at, read_at) ` +
    `SELECT 'seeded-' || i, '${s.workspaceId}', '${s.userId}', '${issueId}', NULL, '{}', '2026-03-01T09:00:00Z', NULL FROM n;`;
  runSql(host, sql);
}

export function clearUnread(host: TestHost): void {
  runSql(host, "DELETE FROM notifications;");
}

// Puts a team on screen through the sidebar (the start may open another one).
export async function showTeam(page: Page, name: string): Promise<void> {
  const title = () => page.evaluate(() => document.querySelector(".view-title-text")?.textContent);
  if ((await title()) !== name || (await page.locator(".view-header").getAttribute("data-subject")) !== "team") {
    await page.locator(".side-team .side-row-label", { hasText: name }).first().click();
  }
  await page.waitForFunction((team) => document.querySelector(".view-title-text")?.textContent === team, name);
  // A team with no work yet shows the empty board instead of columns.
  await page.waitForFunction(() => document.querySelector(".board-column, .view-content .empty-state"));
}

export async function firstTeamName(host: TestHost, s: Start): Promise<string> {
  return (await invokeOk<{ name: string }[]>(host, "list_teams", { workspaceId: s.workspaceId }))[0]!.name;
}
