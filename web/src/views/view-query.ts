// Edits of a view query. The query is only a request: what a clause matches is
// decided by `run_view`. Each function answers a new query.
import type { Filter, Issue, ViewSpec } from "../types";

export type ListField = "priority" | "stateKind" | "assignee" | "cycle" | "project";
export type ListValue = string | null;

// Nothing matches it: a goal with no projects shows an empty view.
export const NO_PROJECT = "__none__";

const clause = (spec: ViewSpec, field: string): Filter | undefined => spec.filters.find((f) => f.field === field);

export function listValues(spec: ViewSpec | null, field: ListField): ListValue[] {
  const found = spec ? clause(spec, field) : undefined;
  return found && "in_" in found ? found.in_ : [];
}

export const textQuery = (spec: ViewSpec | null): string => {
  const found = spec ? clause(spec, "text") : undefined;
  return found && "query" in found ? found.query : "";
};

// At most one clause per field; a changed clause goes to the end.
export function setValues(spec: ViewSpec, field: ListField, values: ListValue[]): ViewSpec {
  const filters: Filter[] = spec.filters.filter((f) => f.field !== field);
  if (values.length > 0) filters.push({ field, in_: [...values] });
  return { ...spec, filters };
}

export function toggleValue(spec: ViewSpec, field: ListField, value: ListValue): ViewSpec {
  const current = listValues(spec, field);
  return setValues(spec, field, current.includes(value) ? current.filter((v) => v !== value) : [...current, value]);
}

// The clause keeps the text as typed; blank text removes it.
export function setText(spec: ViewSpec, text: string): ViewSpec {
  const filters: Filter[] = spec.filters.filter((f) => f.field !== "text");
  if (text.trim() !== "") filters.push({ field: "text", query: text });
  return { ...spec, filters };
}

export const clearableCount = (spec: ViewSpec | null): number => (spec ? spec.filters.filter((f) => f.field !== "text").length : 0);

export const clearFilters = (spec: ViewSpec): ViewSpec => ({ ...spec, filters: spec.filters.filter((f) => f.field === "text") });

export const withFilters = (spec: ViewSpec, filters: Filter[]): ViewSpec => ({ ...spec, filters });

// The layouts `run_view` knows; the graph, the insights and the readme draw
// the tasks of a plain list (or none), and the saved query keeps their tab.
const TASK_LAYOUTS: ReadonlySet<string> = new Set(["list", "board", "table", "timeline", "calendar"]);

// The query `run_view` is asked with: a board's empty columns stay droppable;
// a list does not show empty groups.
export const runSpec = (spec: ViewSpec, layout: string): ViewSpec => ({
  ...spec,
  layout: TASK_LAYOUTS.has(layout) ? layout : "list",
  showEmptyGroups: layout === "board" && spec.groupBy === "state",
});

export const SPEC_KEYS = ["layout", "groupBy", "sortBy", "sortDirection", "filters", "showEmptyGroups"] as const;

export function specOf(view: Partial<ViewSpec>): ViewSpec {
  const picked = Object.fromEntries(SPEC_KEYS.filter((k) => view[k] !== undefined).map((k) => [k, structuredClone(view[k])]));
  return picked as unknown as ViewSpec;
}

// JSON with every object's keys sorted at every depth; lists keep their order.
export function canonicalJson(value: unknown): string {
  const sorted = (v: unknown): unknown => {
    if (Array.isArray(v)) return v.map(sorted);
    if (v !== null && typeof v === "object") {
      return Object.fromEntries(
        Object.keys(v as object)
          .sort()
          .map((k) => [k, sorted((v as Record<string, unknown>)[k])]),
      );
    }
    return v;
  };
  return JSON.stringify(sorted(value));
}

// One side comes from the command, one from the filter bar: key order means nothing.
export const specsDiffer = (a: Partial<ViewSpec>, b: Partial<ViewSpec>): boolean =>
  canonicalJson(specOf(a)) !== canonicalJson(specOf(b));

// The clause a table header sort asks for.
export function toggledSort(spec: ViewSpec, sortBy: string): ViewSpec {
  const descending = spec.sortBy === sortBy && spec.sortDirection === "ascending";
  return { ...spec, sortBy, sortDirection: descending ? "descending" : "ascending" };
}

// The task fields a view query reads: a change to one of them may move the
// task into, out of or within the view, and only then is the view run again.
const FIELD_OF: Record<string, string[]> = {
  state: ["stateId"],
  stateKind: ["stateId"],
  assignee: ["assigneeId"],
  priority: ["priority"],
  dueDate: ["dueDate"],
  cycle: ["cycleId"],
  project: ["projectId"],
  text: ["title", "description"],
  manual: ["position", "stateId"],
  created: ["createdAt"],
  updated: ["updatedAt"],
  title: ["title"],
};

export function fieldsRead(spec: ViewSpec): Set<string> {
  const read = new Set<string>(["archivedAt", "teamId", "parentId"]);
  for (const name of [spec.groupBy, spec.sortBy, ...spec.filters.map((f) => f.field)]) for (const field of FIELD_OF[name] ?? []) read.add(field);
  return read;
}

// Whether the change from `before` to `after` may change what the view shows
// where; a task the view has not seen always may.
export function mayMove(spec: ViewSpec, before: Issue | null, after: Issue): boolean {
  if (!before) return true;
  const was = before as unknown as Record<string, unknown>;
  const now = after as unknown as Record<string, unknown>;
  for (const field of fieldsRead(spec)) if (!Object.is(was[field] ?? null, now[field] ?? null)) return true;
  return false;
}

// Tags are not on the task record: a view that reads them runs again when they change.
export const readsTags = (spec: ViewSpec): boolean => spec.groupBy === "label" || spec.filters.some((f) => (f.field as string) === "label");
