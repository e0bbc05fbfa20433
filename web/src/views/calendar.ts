// The calendar: a month of due dates, Monday first, six rows that never
// change height, and the undated work kept in a rail beside the grid.
import { emptyState } from "../components/empty-state";
import { priorityMark, stateDot } from "../components/issue-card";
import { dayMomentIso, parseMoment, sameDay } from "../days";
import { delegate, el, render } from "../dom";
import { icon } from "../icons";
import { api, reportError } from "../ipc";
import { stagger } from "../motion";
import { measureToPaint } from "../perf";
import { get, isDone, stateById, upsertIssue } from "../store";
import type { Issue } from "../types";
import { drawInChunks, openOnActivate, replaceListeners, shownIssues, type LayoutHandlers } from "./layout-kit";
import { monthGrid } from "./schedule";

const DAY_NAMES = ["Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"];
const monthFormat = new Intl.DateTimeFormat(undefined, { month: "long", year: "numeric" });

// The page shown, as months from the current one.
let offset = 0;

export function resetCalendar(): void {
  offset = 0;
}

const dayKey = (d: Date) => `${d.getFullYear()}-${d.getMonth()}-${d.getDate()}`;

function chip(issue: Issue, withPriority: boolean): HTMLElement {
  return el(
    "button",
    { type: "button", class: isDone(issue) ? "calendar-chip is-done" : "calendar-chip", dataIssueId: issue.id, title: issue.title },
    withPriority ? priorityMark(issue.priority) : stateDot(stateById(issue.stateId)),
    el("span", { class: "calendar-chip-title", text: issue.title }),
  );
}

type CalendarHandlers = Pick<LayoutHandlers, "onOpenIssue" | "toast">;

async function setDue(container: HTMLElement, handlers: CalendarHandlers, day: Date, now: () => Date): Promise<void> {
  const id = get().selectedIssue;
  if (!id) {
    handlers.toast("Pick a task first, then double-click a day to set its due date.");
    return;
  }
  try {
    upsertIssue(await api.updateIssue({ id, dueDate: dayMomentIso(day) }));
  } catch (error) {
    reportError("calendar.due", error);
    handlers.toast("Couldn't set that date.");
    return;
  }
  renderCalendar(container, handlers, now());
}

export function renderCalendar(container: HTMLElement, handlers: CalendarHandlers, now: Date = new Date()): void {
  replaceListeners(container, null);
  const issues = shownIssues();
  if (issues.length === 0) {
    render(container, emptyState("Nothing to show", "Give a task a due date and it will appear here.", { iconName: "calendar" }));
    return;
  }
  const shown = new Date(now.getFullYear(), now.getMonth() + offset, 1);
  const byDay = new Map<string, Issue[]>();
  const undated: Issue[] = [];
  for (const issue of issues) {
    const due = parseMoment(issue.dueDate);
    if (!due) {
      undated.push(issue);
      continue;
    }
    const key = dayKey(due);
    const list = byDay.get(key);
    if (list) list.push(issue);
    else byDay.set(key, [issue]);
  }
  const page = (move: number | null) => () => {
    offset = move === null ? 0 : offset + move;
    renderCalendar(container, handlers, new Date());
  };
  // Chips come a frame at a time after the first screenful.
  const chips: (() => void)[] = [];
  const dayIssues = (day: Date) => {
    const into = el("div", { class: "calendar-day-tasks" });
    for (const issue of byDay.get(dayKey(day)) ?? []) chips.push(() => into.append(chip(issue, false)));
    return into;
  };
  const rail = el("div", { class: "calendar-rail-list" });
  const grid = el(
    "div",
    { class: "calendar-grid" },
    DAY_NAMES.map((name) => el("div", { class: "calendar-day-name", text: name })),
    monthGrid(shown.getFullYear(), shown.getMonth()).map((day) => {
      const classes = ["calendar-day"];
      if (day.getMonth() !== shown.getMonth()) classes.push("is-outside");
      if (sameDay(day, now)) classes.push("is-today");
      return el(
        "div",
        { class: classes.join(" "), dataDay: day.toISOString(), dataKeepsDetail: true },
        el("span", { class: "calendar-day-number", text: day.getDate() }),
        dayIssues(day),
      );
    }),
  );
  const view = el(
    "div",
    { class: "calendar-view" },
    el(
      "div",
      { class: "calendar-main" },
      el(
        "header",
        { class: "calendar-header" },
        el("h2", { class: "calendar-month", text: monthFormat.format(shown) }),
        el("button", { type: "button", class: "icon-button calendar-prev", title: "Previous month", "aria-label": "Previous month", html: icon("chevron", { size: 16 }), onClick: page(-1) }),
        el("button", { type: "button", class: "button calendar-today", onClick: page(null) }, "Today"),
        el("button", { type: "button", class: "icon-button calendar-next", title: "Next month", "aria-label": "Next month", html: icon("chevron", { size: 16 }), onClick: page(1) }),
      ),
      grid,
    ),
    el(
      "aside",
      { class: "calendar-rail" },
      el("h3", { class: "calendar-rail-title" }, "No date", el("span", { class: "calendar-rail-count", text: undated.length })),
      undated.length > 0 ? rail : el("p", { class: "calendar-rail-empty", text: "Everything has a date." }),
    ),
  );
  for (const issue of undated) chips.push(() => rail.append(chip(issue, true)));
  const later = drawInChunks(chips, 60);
  render(container, view);
  stagger(grid, "is-entering", 14);
  const offOpen = openOnActivate(view, ".calendar-chip", handlers.onOpenIssue);
  const offDouble = delegate<MouseEvent>(grid, "dblclick", ".calendar-day", (event, day) => {
    if ((event.target as Element).closest(".calendar-chip")) return;
    const at = parseMoment(day.dataset.day);
    if (at) void setDue(container, handlers, at, () => new Date());
  });
  replaceListeners(container, () => {
    later.stop();
    offOpen();
    offDouble();
  });
  measureToPaint("board:answer", "calendar:drawn", "calendar:draw");
}
