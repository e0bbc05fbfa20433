// What the window is showing: the subject the header names, where a new task
// should go, and how many tasks are drawn.
import { get, term } from "../store";
import type { ViewSpec } from "../types";
import { type ListField } from "../views/view-query";

export function soleValue(spec: ViewSpec | null, field: ListField): string | null | undefined {
  const clauses = (spec?.filters ?? []).filter((f) => f.field === field);
  if (clauses.length !== 1) return undefined;
  const only = clauses[0]!;
  return "in_" in only && only.in_.length === 1 ? only.in_[0] : undefined;
}

export type SubjectKind = "view" | "goal" | "project" | "cycle" | "team";

export interface Subject {
  kind: SubjectKind;
  id: string | null;
  name: string;
}

export function subject(): Subject {
  const { savedViews, activeViewId, goals, activeGoalId, projects, cycles, spec, teams, activeTeam } = get();
  const view = activeViewId ? savedViews.find((v) => v.id === activeViewId) : undefined;
  if (view) return { kind: "view", id: view.id, name: view.name };
  const goal = activeGoalId ? goals.find((g) => g.id === activeGoalId) : undefined;
  if (goal) return { kind: "goal", id: goal.id, name: goal.name };
  const projectId = soleValue(spec, "project");
  const project = projectId ? projects.find((p) => p.id === projectId) : undefined;
  if (project) return { kind: "project", id: project.id, name: project.name };
  const cycleId = soleValue(spec, "cycle");
  const cycle = cycleId ? cycles.find((c) => c.id === cycleId) : undefined;
  if (cycle) return { kind: "cycle", id: cycle.id, name: cycle.name || `${term("cycle")} ${cycle.number}` };
  const team = teams.find((t) => t.id === activeTeam);
  return { kind: "team", id: team?.id ?? null, name: team?.name ?? "Wenlo" };
}

// Where a new task should go: the view's sole project and sole cycle.
export function inherited(spec: ViewSpec | null): { projectId: string | null; cycleId: string | null } {
  return { projectId: soleValue(spec, "project") ?? null, cycleId: soleValue(spec, "cycle") ?? null };
}

// A task drawn under two tags counts once.
export const visibleCount = (): number => new Set(get().groups.flatMap((g) => g.issues.map((i) => i.id))).size;
