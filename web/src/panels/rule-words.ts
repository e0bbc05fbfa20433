// Rules and schedules read as sentences. Names come from the cache when they
// are known; people are never resolved, so a person reads "somebody".
import { priorityLabel } from "../components/issue-card";
import { daysBetween, parseMoment } from "../days";

export interface Names {
  column(id: string): string | null;
  tag(id: string): string | null;
}

type Tagged = { kind: string; [key: string]: unknown };

const KIND_WORDS: Record<string, string> = {
  backlog: "a later column",
  unstarted: "a to-do column",
  started: "in progress",
  completed: "done",
  canceled: "dropped",
};

const kindWords = (kind: unknown): string => KIND_WORDS[String(kind)] ?? "a column";
const priorityWords = (priority: unknown): string => priorityLabel(String(priority)).toLowerCase();
const columnWords = (names: Names, id: unknown): string => names.column(String(id)) ?? "a column";
const tagWords = (names: Names, id: unknown): string => {
  const name = names.tag(String(id));
  return name ? `the ${name} tag` : "a tag";
};

export function triggerText(when: Tagged, names: Names): string {
  switch (when.kind) {
    case "created":
      return "a task is filed";
    case "movedTo":
      return `a task moves to ${columnWords(names, when.stateId)}`;
    case "reached":
      return `a task reaches ${kindWords(when.stateKind)}`;
    case "ownerChanged":
      return "a task changes hands";
    case "commented":
      return "somebody comments";
    default:
      return "something happens";
  }
}

export function conditionText(condition: Tagged, names: Names): string {
  switch (condition.kind) {
    case "hasLabel":
      return `it has ${tagWords(names, condition.labelId)}`;
    case "lacksLabel":
      return `it does not have ${tagWords(names, condition.labelId)}`;
    case "priorityIs":
      return `it is ${priorityWords(condition.priority)}`;
    case "priorityAtLeast":
      return `it is at least ${priorityWords(condition.priority)}`;
    case "unowned":
      return "nobody owns it";
    case "ownedBy":
      return "somebody owns it";
    case "inStateKind":
      return `it is ${kindWords(condition.stateKind)}`;
    case "overdue":
      return "it is past its date";
    default:
      return "something is true";
  }
}

export function actionText(action: Tagged, names: Names): string {
  switch (action.kind) {
    case "moveTo":
      return `move it to ${columnWords(names, action.stateId)}`;
    case "assign":
      return "give it to somebody";
    case "unassign":
      return "take it off whoever has it";
    case "setPriority":
      return `mark it ${priorityWords(action.priority)}`;
    case "addLabel":
      return `add ${tagWords(names, action.labelId)}`;
    case "removeLabel":
      return `remove ${tagWords(names, action.labelId)}`;
    default:
      return "do something";
  }
}

// "a", "a and b", "a, b and c".
export function listWords(parts: readonly string[]): string {
  if (parts.length <= 1) return parts[0] ?? "";
  return `${parts.slice(0, -1).join(", ")} and ${parts.at(-1)}`;
}

export interface RuleShape {
  when: Tagged;
  conditions: Tagged[];
  then: Tagged[];
}

export function ruleText(rule: RuleShape, names: Names): string {
  const conditions = rule.conditions.length > 0 ? `, and ${listWords(rule.conditions.map((c) => conditionText(c, names)))}` : "";
  return `When ${triggerText(rule.when, names)}${conditions}, ${listWords(rule.then.map((a) => actionText(a, names)))}.`;
}

const UNITS: Record<string, [string, string]> = {
  daily: ["every day", "days"],
  weekly: ["every week", "weeks"],
  monthly: ["every month", "months"],
};

export function cadenceText(cadence: string, interval: number): string {
  const unit = UNITS[cadence];
  if (interval === 1) return unit ? unit[0] : "sometimes";
  return `every ${interval} ${unit ? unit[1] : "times"}`;
}

// Counted in calendar days, not rounded hours: a run an hour ago is due now,
// 02:00 tomorrow seen at 22:00 is tomorrow.
export function nextText(time: string | null | undefined, now: Date = new Date()): string {
  const at = parseMoment(time);
  if (!at) return "not scheduled";
  if (at.getTime() <= now.getTime()) return "due now";
  const days = daysBetween(now, at);
  if (days === 0) return "later today";
  if (days === 1) return "tomorrow";
  if (days < 7) return `in ${days} days`;
  if (days < 14) return "next week";
  return at.toLocaleDateString(undefined, { month: "short", day: "numeric" });
}

// What the interval field sends: a whole number, at least 1.
export function intervalOf(text: string): number {
  const n = Math.floor(Number(text));
  return Number.isFinite(n) && n >= 1 ? n : 1;
}
