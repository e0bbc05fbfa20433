// The words of the task panel that other sections share: times, history
// sentences and the colour a new tag gets from its name.
import { formatDate, priorityLabel } from "../../components/issue-card";
import type { Activity } from "../../types";

export const LABEL_HUES = ["#1f6feb", "#22c55e", "#f2c94c", "#ef4444", "#a855f7", "#14b8a6", "#f97316", "#ec4899"] as const;

// Code points, not UTF-16 units: a name with an emoji gets the same colour
// wherever it is typed.
export function hash(name: string): string {
  let value = 0;
  for (const ch of name) value = (Math.imul(value, 31) + ch.codePointAt(0)!) >>> 0;
  return LABEL_HUES[value % LABEL_HUES.length];
}

const given = (value: unknown): boolean => value !== undefined && value !== null && value !== "";

// A sentence per kind of change, each seeing the fields of its kind.
export type Sentences = { [K in Activity["kind"]]?: (entry: Extract<Activity, { kind: K }>) => string };

// The sentence of an entry's kind, or null for a kind without one.
export function sentenceOf(sentences: Sentences, entry: Activity): string | null {
  const sentence = Object.hasOwn(sentences, entry.kind) ? (sentences[entry.kind] as ((e: Activity) => string) | undefined) : undefined;
  return sentence ? sentence(entry) : null;
}

const SENTENCES: Sentences = {
  created: () => "Someone created this",
  stateChanged: (a) => (given(a.from) ? `Someone moved it from ${a.from} to ${a.to}` : `Someone moved it to ${a.to}`),
  priorityChanged: (a) => (given(a.to) && a.to !== "none" ? `Someone set priority to ${priorityLabel(String(a.to))}` : "Someone cleared the priority"),
  assigneeChanged: (a) => (given(a.to) ? "Someone assigned it" : "Someone unassigned it"),
  titleChanged: () => "Someone renamed it",
  dueDateChanged: (a) => (given(a.to) ? "Someone set a due date" : "Someone cleared the due date"),
  estimateChanged: () => "Someone changed the effort",
  parentChanged: (a) => (given(a.to) ? "Someone made it a subtask" : "Someone made it top level"),
  labelAdded: (a) => `Someone added the tag ${a.label ?? ""}`,
  labelRemoved: (a) => `Someone removed the tag ${a.label ?? ""}`,
  archived: () => "Someone archived it",
  unarchived: () => "Someone put it back",
};

export function describe(entry: Activity): string {
  return sentenceOf(SENTENCES, entry) ?? "Someone changed something";
}

export function relativeTime(iso: string, now: Date = new Date()): string {
  const then = new Date(iso);
  if (Number.isNaN(then.getTime())) return iso;
  const seconds = Math.round((now.getTime() - then.getTime()) / 1000);
  if (seconds < 45) return "just now";
  if (seconds < 90) return "a minute ago";
  const minutes = Math.round(seconds / 60);
  if (minutes < 60) return `${minutes} minutes ago`;
  const hours = Math.round(minutes / 60);
  if (hours < 24) return hours === 1 ? "an hour ago" : `${hours} hours ago`;
  const days = Math.round(hours / 24);
  if (days < 7) return days === 1 ? "yesterday" : `${days} days ago`;
  return formatDate(iso, now);
}
