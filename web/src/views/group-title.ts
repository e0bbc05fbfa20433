// What a column of a grouped board is called: the answer keys groups of
// people, projects and cycles by id, and a person reads the name cards show.
import { get, personName } from "../store";
import type { ViewGroup } from "../types";

type Namer = (key: string) => string | null;

const NAMERS: Record<string, Namer> = {
  assignee: (key) => (key === get().currentUserId ? "You" : get().people.has(key) ? personName(key) : "Someone else"),
  project: (key) => [...get().projects, ...get().putAwayProjects].find((p) => p.id === key)?.name ?? null,
  cycle: (key) => {
    const cycle = [...get().cycles, ...(get().cycle ? [get().cycle!] : [])].find((c) => c.id === key);
    return cycle ? cycle.name || `Cycle ${cycle.number}` : null;
  },
};

export function groupTitle(group: ViewGroup, groupBy: string | undefined): string {
  const named = group.key && NAMERS[groupBy ?? ""]?.(group.key);
  return named || group.label || "All";
}
