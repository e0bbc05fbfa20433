// Edits of a view query. The query is only a request: what a clause matches is
// decided by `run_view`. Each function answers a new query.
import type { Filter, ViewSpec } from "../types";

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

// The query `run_view` is asked with: a board's empty columns stay droppable;
// a list does not show empty groups.
export const runSpec = (spec: ViewSpec, layout: string): ViewSpec => ({
  ...spec,
  layout,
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
