// The timeline: one row per scheduled task against a ruler of days, over a
// window the work itself asks for.
import { emptyState } from "../components/empty-state";
import { formatDate, isOverdue, stateDot } from "../components/issue-card";
import { addDays, daysBetween, sameDay } from "../days";
import { el, render } from "../dom";
import { isDone, stateById } from "../store";
import type { Issue } from "../types";
import { drawInChunks, firstRows, replaceListeners, show, shownIssues, type LayoutHandlers } from "./layout-kit";
import { firstSaturday, isWeekend, spanOf, timelineRange, type Range } from "./schedule";

export const DAY_WIDTH = 34;
const ROW_PX = 36;

const dayFormat = new Intl.DateTimeFormat(undefined, { day: "numeric", month: "short" });

// A ruler is up to three years of days: each is made directly, not through `el`.
function ruler(range: Range, now: Date): HTMLElement {
  const days = el("div", { class: "timeline-ruler", style: `width: ${range.days * DAY_WIDTH}px` });
  for (let i = 0; i < range.days; i++) {
    const day = addDays(range.start, i);
    const weekday = day.getDay();
    const cell = document.createElement("div");
    cell.className = `timeline-day${isWeekend(weekday) ? " is-weekend" : ""}${sameDay(day, now) ? " is-today" : ""}`;
    cell.dataset.day = day.toISOString();
    if (i === 0 || weekday === 1) {
      const label = cell.appendChild(document.createElement("span"));
      label.className = "timeline-day-label";
      label.textContent = dayFormat.format(day);
    }
    days.appendChild(cell);
  }
  return days;
}

function when(issue: Issue): string {
  return issue.dueDate ? `Due ${formatDate(issue.dueDate)}` : `Starts ${formatDate(issue.startDate ?? "")}`;
}

function row(issue: Issue, range: Range, now: Date): HTMLElement | null {
  const span = spanOf(issue, range);
  if (!span) return null;
  const both = Boolean(issue.startDate && issue.dueDate);
  const classes = ["timeline-bar", both ? "is-span" : "is-marker"];
  if (isDone(issue)) classes.push("is-done");
  if (isOverdue(issue, now)) classes.push("is-overdue");
  if (span.cut) classes.push("is-cut");
  return el(
    "div",
    { class: "timeline-row", role: "button", tabindex: 0, dataIssueId: issue.id, dataKeepsDetail: true, "aria-label": issue.title },
    el("div", { class: "timeline-label" }, stateDot(stateById(issue.stateId)), el("span", { class: "timeline-title", text: issue.title })),
    el(
      "div",
      { class: "timeline-track", style: `width: ${range.days * DAY_WIDTH}px` },
      el(
        "div",
        { class: classes.join(" "), title: when(issue), style: `left: ${span.offset * DAY_WIDTH}px; width: ${span.length * DAY_WIDTH}px` },
        both ? el("span", { class: "timeline-bar-title", text: issue.title }) : null,
      ),
    ),
  );
}

export function renderTimeline(container: HTMLElement, handlers: Pick<LayoutHandlers, "onOpenIssue">, now: Date = new Date()): void {
  replaceListeners(container, null);
  const scheduled = shownIssues().filter((i) => i.startDate || i.dueDate);
  if (scheduled.length === 0) {
    render(container, emptyState("Nothing is scheduled", "Give a task a start or due date and it will show up here.", { iconName: "timeline" }));
    return;
  }
  const range = timelineRange(scheduled, now);
  const rows = el("div", { class: "timeline-rows" });
  const later = drawInChunks(
    scheduled.map((issue) => () => rows.append(row(issue, range, now) ?? "")),
    firstRows(ROW_PX),
  );
  const view = el(
    "div",
    {
      class: "timeline-view",
      dataStart: range.start.toISOString(),
      dataDays: range.days,
      style: `--today: ${daysBetween(range.start, now)}; --saturday: ${firstSaturday(range.start)}`,
    },
    el("div", { class: "timeline-head" }, el("div", { class: "timeline-label is-head" }), ruler(range, now)),
    rows,
  );
  show({ container, view, rising: rows, risingLimit: 20, opens: ".timeline-row", open: handlers.onOpenIssue, later, name: "timeline" });
}
