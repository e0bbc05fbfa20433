// How the insights view words its figures; every rounding rounds halves up.

export function round(value: number): string {
  return String(Math.floor(value * 10 + 0.5) / 10);
}

export function duration(hours: number): string {
  if (!Number.isFinite(hours) || hours <= 0) return "no time at all";
  if (hours < 1) return `${Math.floor(hours * 60 + 0.5)} min`;
  if (hours < 24) return `${round(hours)}h`;
  const days = hours / 24;
  if (days < 14) {
    const words = round(days);
    return `${words} ${words === "1" ? "day" : "days"}`;
  }
  return `${round(days / 7)} weeks`;
}

// The height of a value against a maximum in the chart frame.
export const chartY = (value: number, max: number): number => (max > 0 ? 176 - (value / max) * 164 : 176);
