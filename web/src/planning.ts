// The planning data the sidebar shows (the running cycle, cycles, saved
// views, projects, goals) and the words it draws them with.
import type { Dispose } from "./disposables";
import { api, reportError } from "./ipc";
import { get, patch, term, watch, type Cache } from "./store";
import type { CycleSummary, InitiativeSummary, Issue, TaskCounts } from "./types";

// Six reads together; the cache takes them in one patch, or keeps what it had.
export async function refreshPlanning(): Promise<void> {
  const { workspace, activeTeam } = get();
  if (!workspace || !activeTeam) return;
  try {
    const [cycle, cycles, savedViews, projects, goals, putAwayProjects] = await Promise.all([
      api.activeCycle(activeTeam),
      api.listCycles(activeTeam),
      api.listViews(workspace.id),
      api.listProjects(workspace.id),
      api.listInitiatives(workspace.id),
      api.archivedProjects(workspace.id),
    ]);
    // A team switched meanwhile asks again for its own.
    if (get().activeTeam !== activeTeam || get().workspace?.id !== workspace.id) return;
    patch({ cycle: cycle ?? null, cycles, savedViews, projects, goals, putAwayProjects });
  } catch (error) {
    reportError("planning.refresh", error);
  }
}

// What the planning figures count: a task's column, project and cycle, and whether it is live.
const COUNTED: (keyof Issue)[] = ["stateId", "projectId", "cycleId", "archivedAt"];

// Whether a change of the cached tasks moves a cycle's progress or a
// project's or goal's roll-up. A task new to the cache counts when it is in a
// cycle or a project; a whole team's tasks arriving at once are the switch's,
// which loads its own planning data.
export function countsMoved(before: readonly Issue[], after: readonly Issue[]): boolean {
  const was = new Map(before.map((i) => [i.id, i]));
  let added = 0;
  let placedNew = false;
  for (const issue of after) {
    const old = was.get(issue.id);
    was.delete(issue.id);
    if (old === issue) continue;
    if (!old) {
      added++;
      placedNew ||= !!issue.cycleId || !!issue.projectId;
    } else if (COUNTED.some((k) => !Object.is(old[k] ?? null, issue[k] ?? null))) {
      return true;
    }
  }
  return was.size > 0 || (placedNew && added <= MANY_NEW);
}

const MANY_NEW = 8;

// The figures the sidebar shows are the commands' sums: they are asked again
// whenever a change here may have moved them.
export function followCounts(): Dispose {
  return watch(["issues"], (_changed, before: Readonly<Cache>) => {
    if (countsMoved(before.issues, get().issues)) void refreshPlanning();
  });
}

export function cycleDays(daysLeft: number): string {
  if (daysLeft < 0) return `${-daysLeft}d over`;
  return daysLeft === 0 ? "ends today" : `${daysLeft}d left`;
}

export const cycleName = (cycle: Pick<CycleSummary, "name" | "number">): string => cycle.name || `${term("cycle")} ${cycle.number}`;

export const percent = ({ done, total }: Pick<TaskCounts, "done" | "total">): number => (total > 0 ? Math.round((done / total) * 100) : 0);

// From today's local midnight to the same local time n weeks of calendar
// days later, so that a clock change inside the window moves neither end.
export function cycleWindow(now: Date, weeks: number): { startsAt: Date; endsAt: Date } {
  const startsAt = new Date(now.getFullYear(), now.getMonth(), now.getDate());
  const endsAt = new Date(now.getFullYear(), now.getMonth(), now.getDate() + weeks * 7);
  return { startsAt, endsAt };
}

export function cyclePreview(now: Date, weeks: number, locale?: string): string {
  const { endsAt } = cycleWindow(now, weeks);
  const length = weeks === 1 ? "One week" : `${weeks} weeks`;
  return `${length}, ending ${endsAt.toLocaleDateString(locale, { month: "short", day: "numeric" })}`;
}

export const projectFigure = (rollup: TaskCounts): string => (rollup.total > 0 ? `${percent(rollup)}%` : "—");

export function goalProgress(goal: InitiativeSummary): { figure: string; detail: string } {
  const linked = goal.projectIds.length;
  if (linked === 0) return { figure: "—", detail: "No projects linked to this yet" };
  if (goal.rollup.total === 0) return { figure: "—", detail: `${linked} linked, but no work in them yet` };
  const projects = term("project", { plural: linked !== 1, lower: true });
  return {
    figure: `${percent(goal.rollup)}%`,
    detail: `${goal.rollup.done} of ${goal.rollup.total} done across ${linked} ${projects}`,
  };
}

// A new team's key follows its name until edited: the first three letters or digits.
export const deriveTeamKey = (name: string): string =>
  [...name]
    .filter((c) => /[\p{L}\p{Nd}]/u.test(c))
    .slice(0, 3)
    .join("")
    .toUpperCase();
