// The date arithmetic of the timeline and the calendar, free of drawing.
import { addDays, dayOf, daysBetween, parseMoment } from "../days";

export const MIN_DAYS = 21;
// One wrong year must not make a ruler of millions of days.
export const MAX_DAYS = 1_096;
const MARGIN_BEFORE = 2;
const ROOM_AFTER = 3;

export interface Dated {
  startDate?: string | null;
  dueDate?: string | null;
}

export interface Range {
  start: Date; // a local midnight
  days: number;
}

// The window the work itself asks for, today always inside it.
export function timelineRange(issues: readonly Dated[], now: Date): Range {
  const dates: Date[] = [];
  for (const issue of issues) {
    for (const text of [issue.startDate, issue.dueDate]) {
      const date = parseMoment(text);
      if (date) dates.push(date);
    }
  }
  if (dates.length === 0) return { start: dayOf(now), days: MIN_DAYS };
  let earliest = now;
  let latest = now;
  for (const date of dates) {
    if (date < earliest) earliest = date;
    if (date > latest) latest = date;
  }
  let start = addDays(earliest, -MARGIN_BEFORE);
  const days = Math.max(MIN_DAYS, daysBetween(start, latest) + ROOM_AFTER);
  if (days <= MAX_DAYS) return { start, days };
  const yearAgo = addDays(now, -365);
  if (start < yearAgo) start = yearAgo;
  return { start, days: MAX_DAYS };
}

// Saturday and Sunday, as `Date.getDay` numbers them.
export const isWeekend = (weekday: number): boolean => weekday === 0 || weekday === 6;

// Days from a window's first day to its first Saturday, in the local calendar:
// the days' grid shades each weekend from there, every seven days.
export const firstSaturday = (start: Date): number => (6 - start.getDay() + 7) % 7;

export interface Span {
  offset: number; // days from the window's start
  length: number; // days, at least 1
  cut: boolean; // the dates reach past an edge of the window
}

// Where a task stands on the window: a bar from start to due, or a one-day
// marker for one date (or for a due date before the start, at the start).
export function spanOf(issue: Dated, range: Range): Span | null {
  const start = parseMoment(issue.startDate);
  const due = parseMoment(issue.dueDate);
  const from = start ?? due;
  if (!from) return null;
  const rawOffset = daysBetween(range.start, from);
  const rawLength = start && due ? Math.max(1, daysBetween(start, due) + 1) : 1;
  const offset = Math.min(Math.max(rawOffset, 0), range.days - 1);
  const end = Math.min(Math.max(rawOffset + rawLength, offset + 1), range.days);
  return { offset, length: end - offset, cut: offset !== rawOffset || end - offset !== rawLength };
}

// The six weeks shown for a month (0-based), from the Monday on or before
// its first; day numbers out of range roll into the neighbouring months.
export function monthGrid(year: number, month: number): Date[] {
  const weekday = (new Date(year, month, 1).getDay() + 6) % 7;
  return Array.from({ length: 42 }, (_, i) => new Date(year, month, 1 - weekday + i));
}
