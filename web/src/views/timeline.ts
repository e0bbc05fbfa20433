// The timeline: one row per scheduled task against a ruler of days, over a
// window the work itself asks for.
import { emptyState } from "../components/empty-state";
import { formatDate, isOverdue, stateDot } from "../components/issue-card";
import { addDays, daysBetween, sameDay } from "../days";
import { el, render } from "../dom";
import { isDone, stateById } from "../store";
import type { Issue } from "../types";
import { drawInChunks, replaceListeners, show, shownIssues, type LayoutHandlers } from "./layout-kit";
import { spanOf, timelineRange, type Range } from "./schedule";

export const DAY_WIDTH = 34;

const dayFormat = new Intl.DateTimeFormat(undefined, { day: "numeric", month: "short" });

function ruler(range: Range, now: Date): HTMLElement {
  return el(
    "div",
    { class: "timeline-ruler", style: `width: ${range.days * DAY_WIDTH}px` },
    Array.from({ length: range.days }, (_, i) => {
      const day = addDays(range.start, i);
      const weekend = day.getDay() === 0 || day.getDay() === 6;
      const today = sameDay(day, now);
      const labelled = i === 0 || day.getDay() === 1;
      return el(
        "div",
        { class: `timeline-day${weekend ? " is-weekend" : ""}${today ? " is-today" : ""}`, dataDay: day.toISOString() },
        labelled ? el("span", { class: "timeline-day-label", text: dayFormat.format(day) }) : null,
      );
    }),
  );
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
  const later = drawInChunks(scheduled.map((issue) => () => rows.append(row(issue, range, now) ?? "")));
  const view = el(
    "div",
    { class: "timeline-view", dataStart: range.start.toISOString(), dataDays: range.days, style: `--today: ${daysBetween(range.start, now)}` },
    el("div", { class: "timeline-head" }, el("div", { class: "timeline-label is-head" }), ruler(range, now)),
    rows,
  );
  show({ container, view, rising: rows, risingLimit: 20, opens: ".timeline-row", open: handlers.onOpenIssue, later, name: "timeline" });
}
