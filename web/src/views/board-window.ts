// A long column keeps in the document only the cards near the screen: a
// window of cards, with the list's padding above and below standing for the
// cards not drawn. Heights are measured once a card has been drawn; a card
// never drawn counts as the board's usual card. The card with the keyboard
// focus stays in the document wherever the window is, pinned at its place
// out of the flow: removing it would drop the focus to the page.
import type { Issue } from "../types";

export interface Span {
  start: number;
  end: number;
}

// The top of each card within its list, and the list's full height as the
// last entry: offsets[i] = the heights of the cards before i, each with its gap.
export function cardOffsets(issues: readonly Issue[], heightOf: (issue: Issue) => number, gap: number): number[] {
  const offsets = new Array<number>(issues.length + 1);
  let at = 0;
  for (let i = 0; i < issues.length; i++) {
    offsets[i] = at;
    at += heightOf(issues[i]!) + gap;
  }
  offsets[issues.length] = at;
  return offsets;
}

// The cards that meet the band [from, to) of the list; an empty span where
// the band misses them all, placed on the side the band is on.
export function spanFor(offsets: readonly number[], from: number, to: number): Span {
  const count = offsets.length - 1;
  let start = 0;
  while (start < count && offsets[start + 1]! <= from) start++;
  let end = start;
  while (end < count && offsets[end]! < to) end++;
  return { start, end };
}

// How far a column draws beyond the screen, in screens, either side: enough
// that a fast wheel never shows a spacer where cards belong.
const OVERSCAN_SCREENS = 1;
// A card never drawn, until the board has measured some.
const FIRST_ESTIMATE_PX = 110;
// A column this short is drawn whole: its window would save nothing.
const WHOLE_COLUMN = 60;

export interface WindowedColumn {
  list: HTMLElement;
  issues: Issue[];
  span: Span;
}

// Pinned cards are out of the flow: what a drop lands between never counts them.
export const PINNED = "is-pinned";
export const flowCards = (list: ParentNode): HTMLElement[] => [...list.querySelectorAll<HTMLElement>(`:scope > .card:not(.${PINNED})`)];

export interface Windows {
  // Draws every column's window for where the board is scrolled, now.
  update(): void;
  // Draws the columns' tasks in the windows they have (after a new answer);
  // the windows follow the screen on the next frame, at once when scrolled.
  refresh(): void;
  // Scrolls the task's card into sight and answers it, drawn; null when no column holds it.
  reveal(issueId: string): HTMLElement | null;
  // A card drawn anew may have another height.
  remeasure(issueId: string): void;
  dispose(): void;
}

export interface WindowOptions {
  board: HTMLElement;
  columns: WindowedColumn[];
  card(issue: Issue): HTMLElement;
  // A task left out of every window (the card being dragged).
  leftOut(): string | null;
  // Told after the windows moved.
  moved(): void;
}

const isScroller = (node: Element): boolean => /(auto|scroll)/.test(getComputedStyle(node).overflowY);

// The element that scrolls the board, or null for the page itself.
function scrollerOf(board: HTMLElement): HTMLElement | null {
  for (let node = board.parentElement; node && node !== document.body; node = node.parentElement) if (isScroller(node)) return node;
  return null;
}

// Puts `cards` into `list` in order, moving only what is out of place and
// removing whatever else it holds. What leaves goes before anything moves, so
// a card kept in order is never taken out and put back (which drops its focus).
export function reconcile(list: Element, cards: HTMLElement[]): void {
  const kept = new Set<Element>(cards);
  const skip = (node: Element | null): Element | null => {
    while (node && !kept.has(node)) {
      const next = node.nextElementSibling;
      node.remove();
      node = next;
    }
    return node;
  };
  let cursor = skip(list.firstElementChild);
  for (const card of cards) {
    if (cursor === card) cursor = skip(cursor.nextElementSibling);
    else list.insertBefore(card, cursor);
  }
  while (cursor) {
    const next = cursor.nextElementSibling;
    cursor.remove();
    cursor = next;
  }
}

const cardId = (node: Element | null): string | undefined => (node?.classList.contains("card") ? (node as HTMLElement).dataset.issueId : undefined);

export function windowColumns(options: WindowOptions): Windows {
  const { board, columns } = options;
  const heights = new Map<string, number>();
  // The index of each column's pinned card, -1 for none.
  const pins = new Map<WindowedColumn, number>();
  let estimate = FIRST_ESTIMATE_PX;
  let estimated = false;
  let gap: number | null = null;
  let frame = 0;
  let live = true;
  // Found once the board is in the document.
  let scroller: HTMLElement | null | undefined;
  let release = () => {};

  const heightOf = (issue: Issue): number => heights.get(issue.id) ?? estimate;
  const gapOf = (): number => {
    if (gap === null && columns[0]?.list.isConnected) gap = parseFloat(getComputedStyle(columns[0].list).rowGap) || 0;
    return gap ?? 0;
  };
  const offsetsOf = (column: WindowedColumn): number[] => cardOffsets(column.issues, heightOf, gapOf());

  const view = (): { top: number; bottom: number } => (scroller ? scroller.getBoundingClientRect() : { top: 0, bottom: window.innerHeight });

  const schedule = () => {
    if (live && !frame) frame = requestAnimationFrame(() => {
      frame = 0;
      update();
    });
  };

  const listen = () => {
    if (scroller !== undefined) return;
    scroller = scrollerOf(board);
    const target: EventTarget = scroller ?? window;
    const onScroll = () => schedule();
    target.addEventListener("scroll", onScroll, { passive: true });
    const resized = new ResizeObserver(onScroll);
    resized.observe(scroller ?? document.documentElement);
    release = () => {
      target.removeEventListener("scroll", onScroll);
      resized.disconnect();
    };
  };

  // Cards drawn since the last look are measured; the first ones set the estimate.
  const measure = () => {
    const fresh: number[] = [];
    for (const column of columns) {
      for (const card of column.list.children) {
        const id = cardId(card);
        if (!id || heights.has(id)) continue;
        const height = card.getBoundingClientRect().height;
        if (height <= 0) continue;
        heights.set(id, height);
        fresh.push(height);
      }
    }
    // Set once: a changing estimate would move every card below cards never drawn.
    if (!estimated && fresh.length > 0) {
      estimate = fresh.reduce((a, b) => a + b, 0) / fresh.length;
      estimated = true;
    }
  };

  // The padding stands for the cards not drawn; no gap follows the last card
  // drawn. A pinned card stands where it would be drawn.
  const pad = (column: WindowedColumn, offsets: number[]) => {
    const { start, end } = column.span;
    const below = offsets[offsets.length - 1]! - offsets[end]! - (end === start ? gapOf() : 0);
    column.list.style.paddingTop = start > 0 ? `${offsets[start]!}px` : "";
    column.list.style.paddingBottom = end < column.issues.length ? `${Math.max(0, below)}px` : "";
    const pin = pins.get(column) ?? -1;
    const pinned = pin >= 0 ? column.list.querySelector<HTMLElement>(`:scope > .${PINNED}`) : null;
    if (pinned) pinned.style.top = `${offsets[pin]!}px`;
  };

  // The card with the keyboard focus on this board, if any.
  const focused = (): HTMLElement | null => {
    const active = document.activeElement;
    return active instanceof HTMLElement && cardId(active) && board.contains(active) ? active : null;
  };

  // The tasks a column draws for `span`: the span's, less the one left out, and
  // the focused task's card pinned before or after them when outside it.
  const wanted = (column: WindowedColumn, span: Span, held: string | undefined): { issues: Issue[]; pin: number } => {
    const left = options.leftOut();
    const issues = column.issues.slice(span.start, span.end).filter((issue) => issue.id !== left);
    const pin = held && held !== left ? column.issues.findIndex((issue) => issue.id === held) : -1;
    if (pin < 0 || (pin >= span.start && pin < span.end)) return { issues, pin: -1 };
    if (pin < span.start) issues.unshift(column.issues[pin]!);
    else issues.push(column.issues[pin]!);
    return { issues, pin };
  };

  const draw = (column: WindowedColumn, span: Span) => {
    const had = focused();
    const { issues, pin } = wanted(column, span, cardId(had));
    const cards = issues.map((issue) => options.card(issue));
    reconcile(column.list, cards);
    column.span = span;
    const pinnedId = column.issues[pin]?.id;
    for (const card of cards) {
      const pinned = card.dataset.issueId === pinnedId;
      if (card.classList.contains(PINNED) === pinned) continue;
      card.classList.toggle(PINNED, pinned);
      if (!pinned) card.style.top = "";
    }
    pins.set(column, pin);
    pad(column, offsetsOf(column));
    // A card drawn anew for a changed task takes the focus its old card had.
    if (had && document.activeElement !== had && !focused()) {
      const now = cards.find((card) => card.dataset.issueId === had.dataset.issueId);
      now?.focus({ preventScroll: true });
    }
  };

  // A list whose cards are not the tasks it should draw (a new answer landed,
  // the focus moved); the gap of a drag and the sentence of an empty board are not cards.
  const stale = (column: WindowedColumn): boolean => {
    const drawn = [...column.list.children].flatMap((child) => cardId(child) ?? []);
    const { issues } = wanted(column, column.span, cardId(focused()));
    return issues.length !== drawn.length || issues.some((issue, i) => issue.id !== drawn[i]);
  };

  function update(): void {
    if (!live || !board.isConnected) return;
    if (frame) cancelAnimationFrame(frame);
    frame = 0;
    listen();
    measure();
    const { top, bottom } = view();
    const margin = (bottom - top) * OVERSCAN_SCREENS;
    // Read every list's place before any is drawn: drawing one moves none of the others.
    const tops = columns.map((column) => column.list.getBoundingClientRect().top);
    let moved = false;
    columns.forEach((column, i) => {
      const offsets = offsetsOf(column);
      // The padding above is part of the list, so a band in the list's terms reads the offsets directly.
      const span = column.issues.length <= WHOLE_COLUMN ? { start: 0, end: column.issues.length } : spanFor(offsets, top - tops[i]! - margin, bottom - tops[i]! + margin);
      if (span.start === column.span.start && span.end === column.span.end && !stale(column)) {
        pad(column, offsets);
        return;
      }
      draw(column, span);
      moved = true;
    });
    if (moved) options.moved();
  }

  const reveal = (issueId: string): HTMLElement | null => {
    const column = columns.find((c) => c.issues.some((i) => i.id === issueId));
    if (!column) return null;
    const selector = `.card[data-issue-id="${CSS.escape(issueId)}"]`;
    // A pinned card stands where estimated heights put it: the window goes there instead.
    const drawn = column.list.querySelector<HTMLElement>(`${selector}:not(.${PINNED})`);
    if (drawn) return drawn;
    // Far off: the screen jumps there, so that it never glides past cards not drawn.
    update();
    const offsets = offsetsOf(column);
    const index = column.issues.findIndex((i) => i.id === issueId);
    const listTop = column.list.getBoundingClientRect().top;
    const seen = view();
    const top = listTop + offsets[index]!;
    const bottom = listTop + offsets[index + 1]!;
    // Whole pixels past the card's edge: a scroll stops on whole pixels.
    const by = top < seen.top ? Math.floor(top - seen.top) : Math.ceil(bottom - seen.bottom);
    if (scroller) scroller.scrollTop += by;
    else window.scrollBy(0, by);
    update();
    return column.list.querySelector<HTMLElement>(selector);
  };

  schedule();
  return {
    update,
    refresh: () => {
      for (const column of columns) draw(column, column.span);
      if (!board.isConnected) return;
      listen();
      // Scrolled down, the windows kept may be far from the screen: they follow before this frame is painted.
      if ((scroller ? scroller.scrollTop : window.scrollY) > 0) update();
      else schedule();
    },
    reveal,
    remeasure: (issueId) => void heights.delete(issueId),
    dispose: () => {
      live = false;
      if (frame) cancelAnimationFrame(frame);
      frame = 0;
      release();
    },
  };
}
