// Calendar days for every screen: a date's day is its local midnight, days
// are counted between local midnights and rounded (a clock change inside the
// interval shifts nothing), and dates move by calendar days, never by
// multiples of 24 hours (on the night a clock goes back, 24 hours do not reach
// the next day).

export const DAY_MS = 86_400_000;

export function dayOf(date: Date | number): Date {
  const d = new Date(date);
  return new Date(d.getFullYear(), d.getMonth(), d.getDate());
}

export const daysBetween = (from: Date | number, to: Date | number): number =>
  Math.round((dayOf(to).getTime() - dayOf(from).getTime()) / DAY_MS);

export function addDays(day: Date | number, n: number): Date {
  const d = new Date(day);
  return new Date(d.getFullYear(), d.getMonth(), d.getDate() + n);
}

export const sameDay = (a: Date | number, b: Date | number): boolean => dayOf(a).getTime() === dayOf(b).getTime();

// A day sent to the store as a moment: the middle of the hours that are that
// date both here and in UTC, so that it reads as the same day for the writer,
// for UTC (what assistants read) and for anyone near either.
export function dayMomentIso(day: Date | number): string {
  const d = new Date(day);
  const localStart = new Date(d.getFullYear(), d.getMonth(), d.getDate()).getTime();
  const localEnd = new Date(d.getFullYear(), d.getMonth(), d.getDate() + 1).getTime();
  const utcStart = Date.UTC(d.getFullYear(), d.getMonth(), d.getDate());
  const from = Math.max(localStart, utcStart);
  const to = Math.min(localEnd, utcStart + DAY_MS);
  // More than a day away from UTC leaves no common hour: the local noon then.
  const moment = from < to ? from + (to - from) / 2 : localStart + DAY_MS / 2;
  return new Date(Math.floor(moment / 60_000) * 60_000).toISOString();
}

// A date field's value ("2024-10-27") as that local day.
export function dayFromField(value: string): Date | null {
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(value);
  if (!m) return null;
  return new Date(Number(m[1]), Number(m[2]) - 1, Number(m[3]));
}

// A moment's text as a Date, none when it does not read.
export function parseMoment(text: string | null | undefined): Date | null {
  if (!text) return null;
  const d = new Date(text);
  return Number.isNaN(d.getTime()) ? null : d;
}
