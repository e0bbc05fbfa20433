// The list and the table: the groups of the active view as sections of rows,
// in the order the command answered; neither sorts nor groups by itself.
import { avatar, type CardParts, filedByAssistant, formatDate, isOverdue, issueRow, priorityMark, safeColor, stateDot } from "../components/issue-card";
import { el, render } from "../dom";
import { get, isDone, reference, stateById, term } from "../store";
import type { Issue, ViewGroup } from "../types";
import { drawInChunks, emptyIssues, firstRows, replaceListeners, show, type LayoutHandlers } from "./layout-kit";

// How tall a row stands, for how many make the first screenful.
const LIST_ROW_PX = 40;
const TABLE_ROW_PX = 34;

const filled = (): ViewGroup[] => get().groups.filter((g) => g.issues.length > 0);

function groupMark(group: ViewGroup): HTMLElement {
  return el("span", { class: "group-dot", dataKind: group.stateKind ?? null, style: `--group-color: ${safeColor(group.color, "var(--text-faint)")}` });
}

export function renderList(container: HTMLElement, handlers: LayoutHandlers): void {
  replaceListeners(container, null);
  const groups = filled();
  if (groups.length === 0) {
    render(container, emptyIssues(handlers, "list"));
    return;
  }
  const parts: CardParts = new Map();
  const rows: (() => void)[] = [];
  const list = el(
    "div",
    { class: "list-view" },
    groups.map((group) => {
      const into = el("div", { class: "list-rows" });
      for (const issue of group.issues) rows.push(() => into.append(issueRow(issue, parts)));
      return el(
        "section",
        { class: "list-section", dataGroupKey: group.key },
        // Grouped by nothing, the one group has no label and no header.
        group.label
          ? el("header", { class: "list-section-header" }, groupMark(group), el("h2", { class: "list-section-title", text: group.label }), el("span", { class: "list-section-count", text: group.issues.length }))
          : null,
        into,
      );
    }),
  );
  const later = drawInChunks(rows, firstRows(LIST_ROW_PX));
  show({ container, view: list, rising: list.querySelector(".list-rows") ?? list, risingLimit: 24, opens: ".issue-row", open: handlers.onOpenIssue, later, name: "list" });
}

interface Column {
  heading: () => string;
  sortBy: string | null;
  // Cells that many rows share (a column, a priority, a face, a day) are built
  // once per draw under their key and cloned.
  key?: (issue: Issue) => string;
  cell: (issue: Issue) => HTMLElement;
}

const dueCell = (issue: Issue): HTMLElement =>
  issue.dueDate
    ? el("span", { class: isOverdue(issue) ? "table-due is-overdue" : "table-due", text: formatDate(issue.dueDate) })
    : el("span", { class: "table-due is-empty", text: "—" });

const COLUMNS: Column[] = [
  { heading: () => "ID", sortBy: null, cell: (i) => el("span", { class: "table-ref", text: reference(i) }) },
  { heading: () => "Title", sortBy: "title", cell: (i) => el("span", { class: "table-title", text: i.title }) },
  {
    heading: () => term("state"),
    sortBy: null,
    key: (i) => `state/${i.stateId}`,
    cell: (i) => {
      const state = stateById(i.stateId);
      return el("span", { class: "table-state" }, state ? [stateDot(state), el("span", { text: state.name })] : null);
    },
  },
  { heading: () => "Priority", sortBy: "priority", key: (i) => `priority/${i.priority}`, cell: (i) => el("span", { class: "table-priority" }, priorityMark(i.priority)) },
  { heading: () => term("assignee"), sortBy: null, key: (i) => `owner/${i.assigneeId ?? ""}/${filedByAssistant(i)}`, cell: (i) => el("span", { class: "table-owner" }, avatar(i.assigneeId, { size: "small", byAssistant: filedByAssistant(i) })) },
  { heading: () => term("dueDate"), sortBy: "dueDate", key: (i) => `due/${i.dueDate ?? ""}/${isOverdue(i)}`, cell: dueCell },
  { heading: () => "Updated", sortBy: "updated", key: (i) => `updated/${i.updatedAt ? dayKeyOf(i.updatedAt) : ""}`, cell: (i) => el("span", { class: "table-updated", text: i.updatedAt ? formatDate(i.updatedAt) : "—" }) },
];

function headerCell(column: Column, handlers: LayoutHandlers): HTMLElement {
  const text = column.heading();
  if (!column.sortBy) return el("div", { class: "table-heading", role: "columnheader", text });
  const { spec } = get();
  const active = spec?.sortBy === column.sortBy;
  const descending = active && spec?.sortDirection === "descending";
  const sortBy = column.sortBy;
  return el(
    "div",
    { class: "table-heading", role: "columnheader", "aria-sort": active ? (descending ? "descending" : "ascending") : "none" },
    el(
      "button",
      { type: "button", class: active ? "table-sort is-active" : "table-sort", dataSort: sortBy, onClick: () => handlers.onSort(sortBy) },
      el("span", { text }),
      active ? el("span", { class: descending ? "table-caret is-descending" : "table-caret", "aria-hidden": "true", text: "▲" }) : null,
    ),
  );
}

const dayKeyOf = (iso: string): string => {
  const d = new Date(iso);
  return `${d.getFullYear()}-${d.getMonth()}-${d.getDate()}`;
};

function cellOf(column: Column, issue: Issue, parts: CardParts): Node {
  if (!column.key) return column.cell(issue);
  const key = column.key(issue);
  let made = parts.get(key);
  if (!made) parts.set(key, (made = column.cell(issue)));
  return made.cloneNode(true);
}

function tableRow(issue: Issue, parts: CardParts): HTMLElement {
  return el(
    "div",
    {
      class: isDone(issue) ? "table-row is-done" : "table-row",
      role: "button",
      tabindex: 0,
      dataIssueId: issue.id,
      dataKeepsDetail: true,
      "aria-label": `${reference(issue)}: ${issue.title}`,
    },
    COLUMNS.map((c) => el("div", { class: "table-cell", role: "cell" }, cellOf(c, issue, parts))),
  );
}

export function renderTable(container: HTMLElement, handlers: LayoutHandlers): void {
  replaceListeners(container, null);
  const groups = filled();
  if (groups.length === 0) {
    render(container, emptyIssues(handlers, "table"));
    return;
  }
  const body = el("div", { class: "table-body", role: "rowgroup" });
  const parts: CardParts = new Map();
  const lines: (() => void)[] = [];
  for (const group of groups) {
    if (group.label) {
      lines.push(() =>
        body.append(el("div", { class: "table-group", dataGroupKey: group.key }, groupMark(group), el("span", { class: "table-group-label", text: group.label }), el("span", { class: "table-group-count", text: group.issues.length }))),
      );
    }
    for (const issue of group.issues) lines.push(() => body.append(tableRow(issue, parts)));
  }
  const later = drawInChunks(lines, firstRows(TABLE_ROW_PX));
  const table = el(
    "div",
    { class: "table-view", role: "table" },
    el("div", { class: "table-head", role: "row" }, COLUMNS.map((c) => headerCell(c, handlers))),
    body,
  );
  show({ container, view: table, rising: body, risingLimit: 30, opens: ".table-row", open: handlers.onOpenIssue, later, name: "table" });
}
