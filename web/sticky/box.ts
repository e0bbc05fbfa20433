// The rules of a capture box: what a key means, how a box reads as a task,
// which box gets the cursor and what the status line says.

export type PriorityKey = "none" | "low" | "medium" | "high" | "urgent";

export interface Box {
  text: string;
  stateId: string | null;
  priority: PriorityKey;
  issueId: string | null;
}

export interface Priority {
  key: PriorityKey;
  label: string;
}

// Left to right in the priority control; "none" is the absence of a choice.
export const PRIORITIES: readonly Priority[] = [
  { key: "none", label: "No priority" },
  { key: "low", label: "Low" },
  { key: "medium", label: "Normal" },
  { key: "high", label: "Important" },
  { key: "urgent", label: "Urgent" },
];

export interface KeyLike {
  key: string;
  shiftKey?: boolean;
  ctrlKey?: boolean;
  metaKey?: boolean;
  altKey?: boolean;
}

// Enter stays in the box so a task can carry lines of detail.
export function keyAction(event: KeyLike): "new-box" | "newline" | null {
  if (event.key !== "Enter") return null;
  if (event.metaKey || event.ctrlKey || event.altKey) return null;
  return event.shiftKey ? "new-box" : "newline";
}

export function readBox(text: string): { title: string; description: string } {
  const [first = "", ...rest] = text.split("\n");
  return { title: first.trim(), description: rest.join("\n").trim() };
}

export const isFileable = (text: string): boolean => readBox(text).title !== "";

export function priorityAt(step: number): Priority {
  const index = Number.isFinite(step) ? Math.min(4, Math.max(0, Math.round(step))) : 0;
  return PRIORITIES[index]!;
}

export function priorityIndex(key: string): number {
  return Math.max(0, PRIORITIES.findIndex((p) => p.key === key));
}

export function isPriorityKey(key: unknown): key is PriorityKey {
  return PRIORITIES.some((p) => p.key === key);
}

const STATUS_ICONS: Record<string, string> = {
  backlog: "archive",
  unstarted: "target",
  started: "cycle",
  completed: "check",
  canceled: "close",
};

// By the column's kind, never its name.
export const statusIcon = (kind: string): string => STATUS_ICONS[kind] ?? "target";

export function orderStates<T extends { position?: string | null }>(states: readonly T[]): T[] {
  return [...states].sort((a, b) => (a.position ?? "").localeCompare(b.position ?? ""));
}

const isBlank = (box: { text: string }): boolean => box.text.trim() === "";

export function boxToFocus(boxes: readonly { text: string }[]): number {
  const blank = boxes.findIndex(isBlank);
  return blank >= 0 ? blank : Math.max(0, boxes.length - 1);
}

export const shouldAddBox = (boxes: readonly { text: string }[]): boolean => !boxes.some(isBlank);

export function statusText(status: { filing: boolean; filed: number; project: string | null }): string {
  if (status.filing) return "Filing…";
  if (status.project === null) return "Nowhere to file these yet";
  if (status.filed === 0) return `Filing into ${status.project}`;
  if (status.filed === 1) return `1 task in ${status.project}`;
  return `${status.filed} tasks in ${status.project}`;
}

export function dropDeletedIssues<T extends { issueId: string | null }>(boxes: readonly T[], existing: readonly string[]): T[] {
  const alive = new Set(existing);
  return boxes.filter((box) => box.issueId === null || alive.has(box.issueId));
}
