// How one task is drawn: the board's card, the list's row and the marks other
// screens borrow, in one place so that they never disagree.
import { daysBetween } from "../days";
import { el } from "../dom";
import { iconNode } from "../icons";
import { get, initialsFor, isDone, issues, labelsOf, personName, reference, stateById, term } from "../store";
import type { Issue, Label, Priority, WorkflowState } from "../types";

const PRIORITY_WORDS: Record<Priority, string> = {
  urgent: "Urgent",
  high: "Important",
  medium: "Normal",
  low: "Whenever",
  none: "Not set",
};

export const priorityLabel = (priority: string): string => PRIORITY_WORDS[priority as Priority] ?? priority;

export function priorityMark(priority: string): HTMLElement {
  const word = priorityLabel(priority);
  return el(
    "span",
    { class: "priority-mark", dataLevel: priority, title: word, role: "img", "aria-label": `Priority: ${word}` },
    el("span", { class: "priority-bar" }),
    el("span", { class: "priority-bar" }),
    el("span", { class: "priority-bar" }),
  );
}

// Colours come from the user's data; only plain colour notations reach a style.
export const safeColor = (color: string | null | undefined, fallback = "var(--text-faint)"): string =>
  color && /^#[0-9a-f]{3,8}$/i.test(color) ? color : fallback;

export function stateDot(state: WorkflowState | null): HTMLElement {
  if (!state) return el("span", { class: "state-dot" });
  return el("span", {
    class: "state-dot",
    dataKind: state.kind,
    style: `--state-color: ${safeColor(state.color, `var(--kind-${state.kind})`)}`,
    title: state.name,
    role: "img",
    "aria-label": `Status: ${state.name}`,
  });
}

export interface AvatarOptions {
  size?: "small" | "normal";
  byAssistant?: boolean;
}

export function avatar(userId: string | null | undefined, { size = "normal", byAssistant = false }: AvatarOptions = {}): HTMLElement {
  const sizeClass = size === "small" ? " is-small" : "";
  if (!userId) {
    return el(
      "span",
      { class: `avatar is-empty${sizeClass}`, title: `No ${term("assignee", { lower: true })}` },
      iconNode("user", { size: size === "small" ? 12 : 14 }),
    );
  }
  const name = personName(userId);
  return el(
    "span",
    { class: `avatar${sizeClass}${byAssistant ? " is-assisted" : ""}`, title: byAssistant ? `${name}, through an assistant` : name },
    el("span", { class: "avatar-initials", text: initialsFor(userId) }),
    // The initials stay: the person answers for what their assistant did.
    byAssistant ? el("span", { class: "avatar-assist", role: "img", "aria-label": "Through an assistant" }, iconNode("sparkle", { size: 10 })) : null,
  );
}

export const filedByAssistant = (issue: Issue): boolean => get().markAiOwner && issue.via === "assistant";

// The first two tag colours only: a third would be mud, and the chips say the rest.
export function tagWash(labels: Label[]): string | null {
  const colours = labels.map((l) => l.color).filter((c) => /^#[0-9a-f]{3,8}$/i.test(c ?? "")).slice(0, 2);
  if (colours.length === 0) return null;
  if (colours.length === 1) return `linear-gradient(135deg, color-mix(in srgb, ${colours[0]} 14%, transparent), transparent 62%)`;
  return `linear-gradient(135deg, color-mix(in srgb, ${colours[0]} 15%, transparent), color-mix(in srgb, ${colours[1]} 12%, transparent) 78%, transparent)`;
}

const SHOWN_CHIPS = 3;

export function tagChips(labels: Label[]): HTMLElement | null {
  if (labels.length === 0) return null;
  const rest = labels.length - SHOWN_CHIPS;
  return el(
    "div",
    { class: "card-tags" },
    labels
      .slice(0, SHOWN_CHIPS)
      .map((tag) => el("span", { class: "chip", style: `--chip-color: ${safeColor(tag.color)}`, title: tag.name, text: tag.name })),
    rest > 0 ? el("span", { class: "chip is-more", title: labels.slice(SHOWN_CHIPS).map((t) => t.name).join(", "), text: `+${rest}` }) : null,
  );
}

// Making a date format is the slow part of writing a date: one per shape.
const formats = new Map<string, Intl.DateTimeFormat>();

function inWords(date: Date, options: Intl.DateTimeFormatOptions): string {
  const key = JSON.stringify(options);
  let format = formats.get(key);
  if (!format) formats.set(key, (format = new Intl.DateTimeFormat(undefined, options)));
  return format.format(date);
}

export function formatDate(iso: string, now: Date = new Date()): string {
  const date = new Date(iso);
  if (Number.isNaN(date.getTime())) return iso;
  const days = daysBetween(now, date);
  if (days === 0) return "Today";
  if (days === 1) return "Tomorrow";
  if (days === -1) return "Yesterday";
  if (days >= 2 && days <= 6) return inWords(date, { weekday: "long" });
  if (days <= -2 && days >= -6) return `${-days} days ago`;
  const sameYear = date.getFullYear() === now.getFullYear();
  return inWords(date, sameYear ? { day: "numeric", month: "short" } : { day: "numeric", month: "short", year: "numeric" });
}

export function isOverdue(issue: Issue, now: Date = new Date()): boolean {
  if (!issue.dueDate || isDone(issue)) return false;
  const due = new Date(issue.dueDate).getTime();
  return !Number.isNaN(due) && due < now.getTime();
}

function dueDate(issue: Issue): HTMLElement | null {
  if (!issue.dueDate) return null;
  const words = formatDate(issue.dueDate);
  const overdue = isOverdue(issue);
  return el(
    "span",
    { class: overdue ? "card-due is-overdue" : "card-due", "aria-label": overdue ? `Overdue: ${words}` : `Due ${words}` },
    el("span", null, iconNode("calendar", { size: 12 })),
    el("span", { text: words }),
  );
}

// Children by parent, built once per version of the cache's task list: a
// board of thousands of cards must not scan the list once per card.
const childrenIndex = new WeakMap<readonly Issue[], { team: string | null; index: Map<string, Issue[]> }>();

function childrenOf(parentId: string): Issue[] {
  const { issues: all, activeTeam } = get();
  let index = childrenIndex.get(all)?.team === activeTeam ? childrenIndex.get(all)!.index : undefined;
  if (!index) {
    index = new Map();
    for (const child of issues()) {
      if (!child.parentId) continue;
      const siblings = index.get(child.parentId);
      if (siblings) siblings.push(child);
      else index.set(child.parentId, [child]);
    }
    childrenIndex.set(all, { team: activeTeam, index });
  }
  return index.get(parentId) ?? [];
}

function subIssueProgress(issue: Issue): HTMLElement | null {
  const children = childrenOf(issue.id);
  if (children.length === 0) return null;
  const done = children.filter(isDone).length;
  const percent = Math.round((done / children.length) * 100);
  return el(
    "span",
    { class: "card-progress", title: `${done} of ${children.length} done` },
    el("span", { class: "card-progress-bar" }, el("span", { class: "card-progress-fill", style: `width: ${percent}%` })),
    el("span", { class: "card-progress-text", text: `${done}/${children.length}` }),
  );
}

// Pieces that many cards share (the top row of a column and priority, a due
// date, a person's face, a tag's chip) are built once per draw and cloned:
// a board of thousands spends its time making elements, not reading data.
export type CardParts = Map<string, Node>;

function shared<T extends Node>(parts: CardParts, key: string, build: () => T): T {
  let made = parts.get(key);
  if (!made) parts.set(key, (made = build()));
  return made.cloneNode(true) as T;
}

function issueButton(tag: "article" | "div", className: string, issue: Issue, parts: CardParts, ...children: (Node | null)[]): HTMLElement {
  const element = shared(parts, `button/${tag}/${className}`, () => el(tag, { class: className, tabindex: 0, role: "button" }));
  if (isDone(issue)) element.classList.add("is-done");
  element.dataset.issueId = issue.id;
  element.setAttribute("aria-label", `${reference(issue)}: ${issue.title}`);
  if (get().selectedIssue === issue.id) element.classList.add("is-selected");
  for (const child of children) if (child) element.append(child);
  return element;
}

function cardTags(tags: Label[], parts: CardParts): HTMLElement | null {
  if (tags.length <= SHOWN_CHIPS) {
    if (tags.length === 0) return null;
    const row = shared(parts, "tags", () => el("div", { class: "card-tags" }));
    for (const tag of tags) row.append(shared(parts, `tag/${tag.id}`, () => tagChips([tag])!.firstElementChild!));
    return row;
  }
  return tagChips(tags);
}

function cardMeta(issue: Issue, parts: CardParts): HTMLElement {
  const meta = shared(parts, "meta", () => el("div", { class: "card-meta" }, el("span", { class: "card-meta-spacer" })));
  const spacer = meta.firstChild;
  const progress = subIssueProgress(issue);
  if (progress) meta.insertBefore(progress, spacer);
  if (issue.dueDate) {
    // Cards due the same day say the same thing: one piece per day and state.
    const key = `due/${issue.dueDate}/${isOverdue(issue)}`;
    meta.insertBefore(shared(parts, key, () => dueDate(issue)!), spacer);
  }
  const assisted = filedByAssistant(issue);
  meta.append(shared(parts, `owner/${issue.assigneeId ?? ""}/${assisted}`, () => avatar(issue.assigneeId, { size: "small", byAssistant: assisted })));
  return meta;
}

export function issueCard(issue: Issue, parts: CardParts = new Map()): HTMLElement {
  const tags = labelsOf(issue.id);
  const top = shared(parts, `top/${issue.stateId}/${issue.priority}`, () =>
    el("div", { class: "card-top" }, stateDot(stateById(issue.stateId)), el("span", { class: "card-ref" }), priorityMark(issue.priority)),
  );
  top.children[1]!.textContent = reference(issue);
  const title = shared(parts, "title", () => el("div", { class: "card-title" }));
  title.textContent = issue.title;
  const card = issueButton("article", "card", issue, parts, top, title, cardTags(tags, parts), cardMeta(issue, parts));
  const wash = tagWash(tags);
  if (wash) {
    card.classList.add("has-wash");
    card.style.setProperty("--card-wash", wash);
  }
  return card;
}

export function issueRow(issue: Issue, parts: CardParts = new Map()): HTMLElement {
  const assisted = filedByAssistant(issue);
  const meta = el("span", { class: "issue-row-meta" });
  if (issue.dueDate) meta.append(shared(parts, `due/${issue.dueDate}/${isOverdue(issue)}`, () => dueDate(issue)!));
  meta.append(shared(parts, `owner/${issue.assigneeId ?? ""}/${assisted}`, () => avatar(issue.assigneeId, { size: "small", byAssistant: assisted })));
  return issueButton(
    "div",
    "issue-row",
    issue,
    parts,
    shared(parts, `priority/${issue.priority}`, () => priorityMark(issue.priority)),
    shared(parts, `dot/${issue.stateId}`, () => stateDot(stateById(issue.stateId))),
    el("span", { class: "issue-row-ref", text: reference(issue) }),
    el("span", { class: "issue-row-title", text: issue.title }),
    meta,
  );
}
