// The faces of the other people here, from the live channel's roster.
import { el, render } from "../dom";
import type { Presence } from "../types";

export const MAX_FACES = 4;

export interface Here {
  userId: string;
  name: string;
  devices: string[];
}

// The current user never draws a face; a person on two devices is one face.
export function whoIsHere(roster: Presence[], currentUserId: string | undefined): { shown: Here[]; overflow: number } {
  const people = new Map<string, Here>();
  for (const entry of roster) {
    if (entry.userId === currentUserId) continue;
    const known = people.get(entry.userId);
    if (known) known.devices.push(entry.device);
    else people.set(entry.userId, { userId: entry.userId, name: entry.displayName, devices: [entry.device] });
  }
  const sorted = [...people.values()].sort((a, b) => a.name.localeCompare(b.name));
  return { shown: sorted.slice(0, MAX_FACES), overflow: Math.max(0, sorted.length - MAX_FACES) };
}

export function faceInitials(name: string): string {
  const words = name.split(/\s+/u).filter((w) => w.length > 0);
  if (words.length === 0) return "?";
  if (words.length === 1) return [...words[0]!].slice(0, 2).join("").toUpperCase();
  return ([...words[0]!][0]! + [...words.at(-1)!][0]!).toUpperCase();
}

export function drawPresence(slot: HTMLElement, roster: Presence[], currentUserId: string | undefined): void {
  const { shown, overflow } = whoIsHere(roster, currentUserId);
  if (shown.length === 0) {
    render(slot);
    return;
  }
  render(
    slot,
    el(
      "div",
      { class: "presence", role: "group", "aria-label": `${shown.length + overflow} other people here` },
      shown.map((p) => el("span", { class: "presence-face", title: `${p.name} — ${p.devices.join(", ")}`, text: faceInitials(p.name) })),
      overflow > 0 ? el("span", { class: "presence-more", text: `+${overflow}` }) : null,
    ),
  );
}
