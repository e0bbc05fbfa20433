// The cards a long board has yet to draw, by board. Whatever looks a card up
// by its task draws them first, so that no card is missing when needed.
import { $$ } from "../dom";

const backlogs = new WeakMap<Element, () => void>();

export function setBacklog(board: Element, drawNow: (() => void) | null): void {
  if (drawNow) backlogs.set(board, drawNow);
  else backlogs.delete(board);
}

export function drawAllCards(): void {
  for (const board of $$(".board")) backlogs.get(board)?.();
}

// Brings the task's card (or row) into sight and answers it. A card far off
// is jumped to: gliding there would sweep past a screenful of cards per frame.
export function showCard(issueId: string): HTMLElement | null {
  const selector = `.card[data-issue-id="${CSS.escape(issueId)}"], .issue-row[data-issue-id="${CSS.escape(issueId)}"]`;
  let card = document.querySelector<HTMLElement>(selector);
  if (!card) {
    drawAllCards();
    card = document.querySelector<HTMLElement>(selector);
  }
  if (!card) return null;
  const box = card.getBoundingClientRect();
  const near = box.bottom > -window.innerHeight && box.top < 2 * window.innerHeight;
  card.scrollIntoView({ block: "nearest", inline: "nearest", behavior: near ? "smooth" : "instant" });
  return card;
}
