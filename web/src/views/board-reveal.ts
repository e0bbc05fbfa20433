// Bringing a task's card into sight. A board draws only the cards near the
// screen, so each board on screen says how to reveal one of its cards.
import { $$ } from "../dom";

type Revealer = (issueId: string) => HTMLElement | null;

const revealers = new WeakMap<Element, Revealer>();

export function setRevealer(board: Element, reveal: Revealer | null): void {
  if (reveal) revealers.set(board, reveal);
  else revealers.delete(board);
}

function drawnCard(issueId: string): HTMLElement | null {
  for (const board of $$(".board")) {
    const card = revealers.get(board)?.(issueId);
    if (card) return card;
  }
  return document.querySelector<HTMLElement>(`.issue-row[data-issue-id="${CSS.escape(issueId)}"]`);
}

// Brings the task's card (or row) into sight and answers it. A card far off
// is jumped to: gliding there would sweep past a screenful of cards per frame.
export function showCard(issueId: string): HTMLElement | null {
  const card = drawnCard(issueId);
  if (!card) return null;
  const box = card.getBoundingClientRect();
  const near = box.bottom > -window.innerHeight && box.top < 2 * window.innerHeight;
  card.scrollIntoView({ block: "nearest", inline: "nearest", behavior: near ? "smooth" : "instant" });
  return card;
}
