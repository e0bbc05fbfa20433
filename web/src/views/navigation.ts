// The one path from the active view query to the screen, and what changes it:
// the filter bar, the layout tabs, the table's headers and the sidebar's
// narrowing entries. Each changes the cache; the header, the filter bar, the
// sidebar and the view redraw from what changed.
import { toast, type Toast } from "../components/toast";
import { api, reportError } from "../ipc";
import { mark } from "../perf";
import { defaultSpec, get, landView, patch, term, type Cache } from "../store";
import type { InitiativeSummary, SavedView, StateKind, ViewSpec } from "../types";
import { resetCalendar } from "./calendar";
import { loadRelations } from "./graph";
import { NO_PROJECT, runSpec, specOf, toggledSort, withFilters } from "./view-query";

let runs = 0;

// Each run is numbered: an answer is dropped when a newer run started or the
// workspace or team changed meanwhile, so a slow answer never draws the wrong view.
export async function refreshView(say: Toast = toast): Promise<void> {
  const { workspace, activeTeam, spec, layout } = get();
  if (!workspace || !activeTeam) return;
  const run = ++runs;
  const current = () => run === runs && get().workspace?.id === workspace.id && get().activeTeam === activeTeam;
  let groups;
  try {
    groups = await api.runView(workspace.id, activeTeam, runSpec(spec ?? defaultSpec(), layout));
  } catch (error) {
    reportError("view.run", error);
    if (!current()) return;
    say("Couldn't load that view.");
    // With nothing drawn yet, the board says so and offers another try.
    if (get().groups.length === 0) patch({ viewFailed: true });
    return;
  }
  if (!current()) return;
  mark("board:answer");
  landView(groups);
  if (get().layout === "graph") await loadRelations();
}

const currentSpec = (): ViewSpec => get().spec ?? { ...defaultSpec(), layout: get().layout };

export function setSpec(spec: ViewSpec): void {
  patch({ spec });
  void refreshView();
}

export function setLayout(layout: string): void {
  if (layout !== "calendar") resetCalendar();
  patch({ layout, spec: { ...currentSpec(), layout } });
  void refreshView();
}

export const toggleSort = (sortBy: string): void => setSpec(toggledSort(currentSpec(), sortBy));

type Narrowing = Pick<Cache, "activeViewId" | "activeProjectId" | "activeGoalId" | "activeCycleId">;

// Every narrowing entry sets its own key and clears the others.
function narrow(activeNav: string, ids: Partial<Narrowing> = {}): void {
  patch({
    activeNav,
    activeViewId: ids.activeViewId ?? null,
    activeProjectId: ids.activeProjectId,
    activeGoalId: ids.activeGoalId,
    activeCycleId: ids.activeCycleId,
  });
}

export function showAll(): void {
  narrow("all");
  setSpec({ ...defaultSpec(), layout: get().layout });
}

export function showKind(kind: Extract<StateKind, "started" | "completed">): void {
  narrow(kind);
  setSpec(withFilters(currentSpec(), [{ field: "stateKind", in_: [kind] }]));
}

export function showTriage(): void {
  narrow("triage");
  setSpec({
    ...currentSpec(),
    groupBy: "priority",
    filters: [
      { field: "assignee", in_: [null] },
      { field: "cycle", in_: [null] },
      { field: "stateKind", in_: ["backlog", "unstarted", "started"] },
    ],
  });
  toast(`${term("triage")}: nobody owns these yet.`);
}

export function showCycle(cycleId: string): void {
  const { cycles, cycle } = get();
  const found = cycles.find((c) => c.id === cycleId) ?? (cycle?.id === cycleId ? cycle : null);
  narrow("cycle", { activeCycleId: cycleId });
  setSpec(withFilters(currentSpec(), [{ field: "cycle", in_: [cycleId] }]));
  const name = found?.name || (found ? `${term("cycle")} ${found.number}` : term("cycle"));
  toast(`${name}: the work in it.`);
}

export function openProject(projectId: string): void {
  const project = get().projects.find((p) => p.id === projectId) ?? get().putAwayProjects.find((p) => p.id === projectId);
  narrow("project", { activeProjectId: projectId });
  setSpec(withFilters(currentSpec(), [{ field: "project", in_: [projectId] }]));
  if (project) toast(project.name);
  // A new sticky note opens on the project the user was last working in.
  api.setSetting("stickies.project", projectId).catch(() => undefined);
}

export function openGoal(goal: InitiativeSummary): void {
  narrow("goal", { activeGoalId: goal.id });
  const ids = goal.projectIds.length > 0 ? goal.projectIds : [NO_PROJECT];
  setSpec(withFilters(currentSpec(), [{ field: "project", in_: ids }]));
  toast(goal.projectIds.length > 0 ? goal.name : `Nothing is linked to “${goal.name}” yet.`);
}

export function applyView(view: SavedView): void {
  narrow("view", { activeViewId: view.id });
  const spec = specOf(view);
  patch({ layout: spec.layout || get().layout });
  setSpec({ ...defaultSpec(), ...spec, layout: get().layout });
  toast(view.name);
}

// Re-running alone would regroup the tasks into the old set of columns.
export async function reloadColumns(): Promise<void> {
  const teamId = get().activeTeam;
  if (teamId) {
    try {
      patch({ states: await api.listWorkflowStates(teamId) });
    } catch (error) {
      reportError("columns.reload", error);
    }
  }
  await refreshView();
}

// "All" is active when chosen, or when nothing narrows the view.
export function activeNav(): string {
  const { activeNav: nav, activeViewId, activeProjectId, activeGoalId, activeCycleId } = get();
  if (nav) return nav;
  return activeViewId || activeProjectId || activeGoalId || activeCycleId ? "" : "all";
}
