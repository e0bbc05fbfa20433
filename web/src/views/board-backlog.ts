// The cards a long board has yet to draw, by board. Whatever looks a card up
// by its task draws them all first, so that no card is missing when needed.
import { $$ } from "../dom";

const backlogs = new WeakMap<Element, () => void>();

export function setBacklog(board: Element, drawNow: (() => void) | null): void {
  if (drawNow) backlogs.set(board, drawNow);
  else backlogs.delete(board);
}

export function drawAllCards(): void {
  for (const board of $$(".board")) backlogs.get(board)?.();
}
