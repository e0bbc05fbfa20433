// The import panel's words and guesses: what a preview would do, and which
// column a status from another tool lands in.

export interface ImportPreview {
  source: string;
  tasks: unknown[];
  skipped: { row: number; reason: string }[];
  statuses: string[];
  ignoredColumns: string[];
}

export interface ColumnLike {
  id: string;
  name: string;
  kind: string;
}

const SOURCES: Record<string, string> = { linear: "Linear", jira: "Jira", asana: "Asana", plane: "Plane" };

export const sourceName = (source: string): string => SOURCES[source] ?? "that file";

// Bigger files are refused before they are read.
export const MAX_IMPORT_BYTES = 20 * 1024 * 1024;
export const TOO_BIG = "That file is too big to bring in. Export fewer rows, or split it.";

const plural = (n: number, one: string, many: string) => (n === 1 ? one : many);

export const rowsUnread = (m: number): string => `${m} ${plural(m, "row", "rows")} could not be read`;

export function summary(preview: ImportPreview): string {
  const n = preview.tasks.length;
  const m = preview.skipped.length;
  const from = SOURCES[preview.source] ? ` from ${SOURCES[preview.source]}` : "";
  if (n === 0) return `Nothing to bring in${from}.`;
  const ready = `Ready to bring in ${n} ${plural(n, "task", "tasks")}${from}.`;
  return m === 0 ? ready : `${ready} ${rowsUnread(m)}.`;
}

const WORDS: [string[], string][] = [
  [["done", "closed", "complete", "completed", "resolved", "shipped"], "completed"],
  [["cancelled", "canceled", "won't do", "duplicate", "rejected"], "canceled"],
  [["in progress", "started", "doing", "in review", "review"], "started"],
  [["backlog", "icebox", "later", "someday"], "backlog"],
];

export function guessColumn(status: string, columns: readonly ColumnLike[]): string | null {
  const said = status.toLowerCase();
  const named = columns.find((c) => c.name.toLowerCase() === said);
  if (named) return named.id;
  const kind = WORDS.find(([words]) => words.includes(said))?.[1] ?? "unstarted";
  return columns.find((c) => c.kind === kind)?.id ?? null;
}
