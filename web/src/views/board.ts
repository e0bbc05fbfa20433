// The board: one column per group of the view's answer, drawn as the command
// grouped and ordered it. Grouped by column, cards are dragged with pointer
// events: the card lands at once and the command's answer wins afterwards.
import { moveIssue } from "../actions/tasks";
import { emptyState } from "../components/empty-state";
import { issueCard, safeColor, type CardParts } from "../components/issue-card";
import type { Toast } from "../components/toast";
import { $, $$, el, render } from "../dom";
import { icon } from "../icons";
import { drop, stagger } from "../motion";
import { openColumnEditor } from "../panels/column-editor";
import { mark, measureToPaint } from "../perf";
import { get, stateById, subscribe, term } from "../store";
import type { Issue, ViewGroup, ViewSpec } from "../types";
import { setRevealer, showCard } from "./board-reveal";
import { flowCards, windowColumns, type WindowedColumn, type Windows } from "./board-window";
import { refreshView } from "./navigation";
import { groupTitle } from "./group-title";

export interface BoardHandlers {
  onOpenIssue(issueId: string): void;
  onCreateIssue(stateId: string | null): void;
  toast: Toast;
  onColumnsChanged(): void | Promise<void>;
}

// A press becomes a drag past this distance; less is a click that opens the task.
const DRAG_START_PX = 4;
const MAX_LEAN_DEG = 7;

export interface Lane {
  left: number;
  right: number;
}

// The column under x, else the nearest one: a column is a band the full
// height of the board, so below the shortest column the pointer still means it.
export function laneAt(lanes: Lane[], x: number): number {
  const inside = lanes.findIndex((lane) => x >= lane.left && x <= lane.right);
  if (inside >= 0) return inside;
  let best = -1;
  let bestDistance = Infinity;
  lanes.forEach((lane, index) => {
    const distance = x < lane.left ? lane.left - x : x - lane.right;
    if (distance < bestDistance) {
      best = index;
      bestDistance = distance;
    }
  });
  return best;
}

export interface CardBox {
  top: number;
  height: number;
}

export function insertionIndex(cards: CardBox[], y: number): number {
  const at = cards.findIndex((card) => card.top + card.height / 2 > y);
  return at >= 0 ? at : cards.length;
}

// Any clause but the open project's own narrows the view: a project is a
// place to work in, not a search.
function hasNarrowingFilters(spec: ViewSpec | null, activeProjectId: string | undefined): boolean {
  return (spec?.filters ?? []).some(
    (f) => !(f.field === "project" && activeProjectId && f.in_.length === 1 && f.in_[0] === activeProjectId),
  );
}

function columnMark(group: ViewGroup): HTMLElement {
  const chosen = stateById(group.key)?.icon;
  if (chosen) return el("span", { class: "board-column-icon", html: icon(chosen, { size: 15 }) });
  return el("span", { class: "board-column-dot" });
}

function emptyBoard(handlers: BoardHandlers, className = ""): HTMLElement {
  const { spec, activeProjectId, viewFailed } = get();
  if (viewFailed) {
    const problem = emptyState("Couldn't load this view", "Nothing was lost. It may work in a moment.", { iconName: "board", className });
    problem.append(el("button", { type: "button", class: "button is-primary empty-state-action", onClick: () => void refreshView() }, "Try again"));
    return problem;
  }
  if (hasNarrowingFilters(spec, activeProjectId)) {
    return emptyState("Nothing matches", "Try clearing a filter, or search for something else.", { iconName: "filter", className });
  }
  const task = term("issue", { lower: true });
  const empty = emptyState("Nothing here yet", `Press C to add your first ${task}.`, { iconName: "board", className });
  empty.append(
    el("button", { type: "button", class: "button is-primary empty-state-action", html: icon("plus", { size: 16 }), onClick: () => handlers.onCreateIssue(null) }, `New ${task}`),
  );
  return empty;
}

function column(group: ViewGroup, draggable: boolean, handlers: BoardHandlers, cards: HTMLElement[]): HTMLElement {
  const label = groupTitle(group, get().spec?.groupBy);
  const task = term("issue", { lower: true });
  return el(
    "section",
    { class: "board-column", dataGroupKey: group.key, dataKind: group.stateKind ?? null, style: `--column-color: ${safeColor(group.color, "var(--kind-unstarted)")}` },
    el(
      "header",
      { class: "board-column-header" },
      columnMark(group),
      el("h2", { class: "board-column-title", text: label }),
      el("span", { class: "board-column-count", text: group.issues.length }),
      draggable
        ? [
            el("button", {
              type: "button",
              class: "icon-button board-column-add",
              title: `New ${task} in ${label}`,
              "aria-label": `New ${task} in ${label}`,
              html: icon("plus", { size: 16 }),
              onClick: () => handlers.onCreateIssue(group.key),
            }),
            el("button", {
              type: "button",
              class: "icon-button board-column-edit",
              title: `Edit ${label}`,
              "aria-label": `Edit ${label}`,
              html: icon("edit", { size: 15 }),
              onClick: () => editColumn(group.key, handlers),
            }),
          ]
        : null,
    ),
    el("div", { class: "board-column-cards" }, cards),
  );
}

// The number of cards drawn in each column: the editor says how much would have to move.
function drawnCounts(): Record<string, number> {
  return Object.fromEntries(get().groups.map((g) => [g.key, g.issues.length]));
}

function editColumn(columnId: string | null, handlers: BoardHandlers): void {
  const { states, activeTeam } = get();
  if (!activeTeam) return;
  openColumnEditor({
    column: columnId ? (states.find((s) => s.id === columnId) ?? null) : null,
    columns: states,
    teamId: activeTeam,
    counts: drawnCounts(),
    onSaved: () => void handlers.onColumnsChanged(),
  });
}

const cardOf = (board: HTMLElement, issueId: string): HTMLElement | null =>
  board.querySelector<HTMLElement>(`.card[data-issue-id="${CSS.escape(issueId)}"]`);

interface Drag {
  card: HTMLElement;
  issueId: string;
  pointerId: number;
  startX: number;
  startY: number;
  offsetX: number;
  offsetY: number;
  begun: boolean;
  ghost: HTMLElement | null;
  cover: HTMLElement | null;
  placeholder: HTMLElement | null;
  lanes: Lane[];
  columns: HTMLElement[];
  lastX: number;
  lastY: number;
  lean: number;
}

function resetDragMarks(board: HTMLElement, drag: Drag | null): void {
  drag?.ghost?.remove();
  drag?.cover?.remove();
  document.body.classList.remove("is-dragging");
  for (const col of $$(".board-column.is-drop-target", board)) col.classList.remove("is-drop-target");
}

// The neighbours a drop lands between, read from the column's tasks rather
// than from the cards drawn: the cards either side of the gap may be out of the window.
export function dropNeighbours(issues: readonly Issue[], start: number, drawnBefore: number, dragged: string): { after: string | null; before: string | null } {
  const draggedAt = issues.findIndex((i) => i.id === dragged);
  const rest = issues.filter((i) => i.id !== dragged);
  const at = start - (draggedAt >= 0 && draggedAt < start ? 1 : 0) + drawnBefore;
  return { after: rest[at - 1]?.id ?? null, before: rest[at]?.id ?? null };
}

// What the dragging needs of the board it is wired to.
interface DragBoard {
  board: HTMLElement;
  draggable: boolean;
  handlers: BoardHandlers;
  state(): BoardState | undefined;
}

function wireDragging({ board, draggable, handlers, state }: DragBoard): { unwire: () => void; dragged: () => string | null; replace: () => void } {
  let drag: Drag | null = null;

  const redrawCard = (issue: Issue, animate: boolean) => {
    const current = cardOf(board, issue.id);
    if (!current) return;
    const fresh = issueCard(issue);
    current.replaceWith(fresh);
    const s = state();
    s?.drawn.set(issue.id, { card: fresh, issue });
    s?.windows.remeasure(issue.id);
    if (animate) drop(fresh);
  };

  const begin = (d: Drag, event: PointerEvent) => {
    const box = d.card.getBoundingClientRect();
    d.columns = $$(".board-column", board);
    // Measured once: the placeholder reflows the cards, and lanes measured
    // again mid-drag would make the boundaries jitter.
    d.lanes = d.columns.map((col) => {
      const r = col.getBoundingClientRect();
      return { left: r.left, right: r.right };
    });
    d.ghost = d.card.cloneNode(true) as HTMLElement;
    d.ghost.classList.add("card-ghost");
    d.ghost.removeAttribute("tabindex");
    d.ghost.setAttribute("aria-hidden", "true");
    d.ghost.style.width = `${box.width}px`;
    d.placeholder = el("div", { class: "card-placeholder", style: `height: ${box.height}px` });
    d.card.replaceWith(d.placeholder);
    d.cover = el("div", { class: "drag-cover" });
    document.body.append(d.cover, d.ghost);
    document.body.classList.add("is-dragging");
    window.getSelection()?.removeAllRanges();
    d.begun = true;
    d.lastX = event.clientX;
    follow(d, event);
  };

  // The gap for the card opens where the pointer is, among the cards drawn.
  const place = (d: Drag, x: number, y: number) => {
    const target = d.columns[laneAt(d.lanes, x)];
    if (!target) return;
    d.columns.forEach((col) => col.classList.toggle("is-drop-target", col === target));
    const list = $(".board-column-cards", target)!;
    const cards = flowCards(list);
    const at = insertionIndex(
      cards.map((c) => {
        const r = c.getBoundingClientRect();
        return { top: r.top, height: r.height };
      }),
      y,
    );
    const before = cards[at] ?? null;
    if (d.placeholder!.parentElement !== list || d.placeholder!.nextElementSibling !== before) list.insertBefore(d.placeholder!, before);
  };

  const follow = (d: Drag, event: PointerEvent) => {
    const speed = event.clientX - d.lastX;
    d.lastX = event.clientX;
    d.lastY = event.clientY;
    d.lean = Math.max(-MAX_LEAN_DEG, Math.min(MAX_LEAN_DEG, d.lean * 0.72 + speed * 0.5));
    d.ghost!.style.transform = `translate(${event.clientX - d.offsetX}px, ${event.clientY - d.offsetY}px) rotate(${d.lean.toFixed(2)}deg)`;
    place(d, event.clientX, event.clientY);
  };

  const land = (d: Drag) => {
    const placeholder = d.placeholder!;
    const list = placeholder.parentElement!;
    const target = list.closest<HTMLElement>(".board-column")!;
    const stateId = target.dataset.groupKey!;
    const column = state()?.columns.find((c) => c.list === list);
    const drawnBefore = flowCards(list).filter((card) => card.compareDocumentPosition(placeholder) & Node.DOCUMENT_POSITION_FOLLOWING).length;
    // Under a sort the order within a column is the sort's, not the drop's:
    // the drop changes only the column.
    const byHand = (get().spec?.sortBy ?? "manual") === "manual";
    const { after, before } = byHand && column ? dropNeighbours(column.issues, column.span.start, drawnBefore, d.issueId) : { after: null, before: null };
    placeholder.replaceWith(d.card);
    let first = true;
    void moveIssue({ id: d.issueId, stateId, after, before }, (issue) => {
      redrawCard(issue, first);
      first = false;
    }).then((outcome) => {
      // Refused: the cache puts it back where it was, and the board follows.
      if (outcome && !outcome.saved) redrawCard(outcome.issue, false);
    });
  };

  const onDown = (event: PointerEvent) => {
    if (event.button !== 0) return;
    const target = event.target as Element;
    const card = target.closest<HTMLElement>(".card");
    if (!card || !board.contains(card) || target.closest("button")) return;
    const issueId = card.dataset.issueId!;
    if (!draggable) {
      handlers.onOpenIssue(issueId);
      return;
    }
    // No text selection swept across the titles while dragging.
    event.preventDefault();
    const box = card.getBoundingClientRect();
    drag = {
      card,
      issueId,
      pointerId: event.pointerId,
      startX: event.clientX,
      startY: event.clientY,
      offsetX: event.clientX - box.left,
      offsetY: event.clientY - box.top,
      begun: false,
      ghost: null,
      cover: null,
      placeholder: null,
      lanes: [],
      columns: [],
      lastX: event.clientX,
      lastY: event.clientY,
      lean: 0,
    };
    // The board holds the capture: the card leaves the document when the drag
    // begins, and a detached element would lose it and never see the drop.
    board.setPointerCapture?.(event.pointerId);
  };

  const onMove = (event: PointerEvent) => {
    const d = drag;
    if (!d || event.pointerId !== d.pointerId) return;
    if (!d.begun) {
      if (Math.hypot(event.clientX - d.startX, event.clientY - d.startY) < DRAG_START_PX) return;
      begin(d, event);
      return;
    }
    follow(d, event);
  };

  const onUp = (event: PointerEvent) => {
    const d = drag;
    if (!d || event.pointerId !== d.pointerId) return;
    drag = null;
    if (board.hasPointerCapture?.(event.pointerId)) board.releasePointerCapture(event.pointerId);
    if (!d.begun) {
      // A press that was never a drag is a click; a cancelled one is nothing.
      if (event.type === "pointerup") handlers.onOpenIssue(d.issueId);
      return;
    }
    mark("drag:drop");
    resetDragMarks(board, d);
    land(d);
    measureToPaint("drag:drop", "drag:rest", "drag:move");
  };

  const onKey = (event: KeyboardEvent) => {
    if (event.key !== "Enter" && event.key !== " ") return;
    const card = (event.target as Element).closest?.<HTMLElement>(".card");
    if (!card || card !== event.target) return;
    event.preventDefault();
    handlers.onOpenIssue(card.dataset.issueId!);
  };

  board.addEventListener("pointerdown", onDown);
  board.addEventListener("pointermove", onMove);
  board.addEventListener("pointerup", onUp);
  board.addEventListener("pointercancel", onUp);
  board.addEventListener("keydown", onKey);
  return {
    unwire: () => {
      board.removeEventListener("pointerdown", onDown);
      board.removeEventListener("pointermove", onMove);
      board.removeEventListener("pointerup", onUp);
      board.removeEventListener("pointercancel", onUp);
      board.removeEventListener("keydown", onKey);
      resetDragMarks(board, drag);
      drag = null;
    },
    // The card being dragged, left out of its column's window.
    dragged: () => (drag?.begun ? drag.issueId : null),
    // The windows moved under a drag: the gap goes back under the pointer.
    replace: () => {
      if (drag?.begun) place(drag, drag.lastX, drag.lastY);
    },
  };
}

// The cards first drawn in each column, before the board is measured.
const firstCards = (): number => Math.max(10, Math.ceil(window.innerHeight / 80));

// A drawn card and the copy of the task it was drawn from: a card whose task
// is the same object is kept as it is, also while scrolled out of its window.
interface Drawn {
  card: HTMLElement;
  issue: Issue;
}

function cardFor(issue: Issue, parts: CardParts, drawn: Map<string, Drawn>): HTMLElement {
  const had = drawn.get(issue.id);
  if (had?.issue === issue) return had.card;
  const card = issueCard(issue, parts);
  had?.card.remove();
  drawn.set(issue.id, { card, issue });
  return card;
}

// What a board on screen keeps between updates.
interface BoardState {
  board: HTMLElement;
  // The pieces cards share, built anew with each answer.
  parts: CardParts;
  shape: string;
  columns: WindowedColumn[];
  drawn: Map<string, Drawn>;
  windows: Windows;
  release: () => void;
}

const boards = new WeakMap<HTMLElement, BoardState>();

// The columns, their order and their look: when these change the board is drawn anew.
function shapeOf(groups: ViewGroup[], draggable: boolean): string {
  const groupBy = get().spec?.groupBy;
  return JSON.stringify([draggable, groups.map((g) => [g.key, groupTitle(g, groupBy), g.color, g.stateKind ?? null, stateById(g.key)?.icon ?? ""])]);
}

function forget(container: HTMLElement): void {
  const state = boards.get(container);
  if (!state) return;
  state.windows.dispose();
  setRevealer(state.board, null);
  state.release();
  boards.delete(container);
}

// Where a column's window stays after a new answer: at the first card it
// drew, wherever that card now is, with as many cards as before.
function keptSpan(column: WindowedColumn, issues: Issue[]): { start: number; end: number } {
  const size = column.span.end - column.span.start;
  // A window at the top stays at the top, whatever lands there.
  const first = column.span.start > 0 ? column.issues[column.span.start]?.id : undefined;
  const at = first ? issues.findIndex((i) => i.id === first) : -1;
  const start = Math.min(at >= 0 ? at : column.span.start, issues.length);
  // A column drawn to its end stays drawn to its end.
  if (column.span.end >= column.issues.length) return { start, end: issues.length };
  return { start, end: Math.min(issues.length, start + Math.max(size, firstCards())) };
}

// Applies a new answer to the board on screen as a difference: cards kept,
// moved, added or removed, counts set; answers false when the columns changed.
function applyDifference(state: BoardState, groups: ViewGroup[], shape: string): boolean {
  if (state.shape !== shape || !state.board.isConnected) return false;
  state.parts = new Map();
  groups.forEach((group, index) => {
    const column = state.columns[index]!;
    column.span = keptSpan(column, group.issues);
    column.issues = group.issues;
    const counter = column.list.parentElement?.querySelector(".board-column-count");
    if (counter) counter.textContent = String(group.issues.length);
  });
  const shown = new Set(groups.flatMap((g) => g.issues.map((i) => i.id)));
  for (const [id, had] of state.drawn) {
    if (shown.has(id)) continue;
    had.card.remove();
    state.drawn.delete(id);
  }
  state.windows.refresh();
  return true;
}

// Draws the task's card again in place, wherever it is drawn on this board.
export function redrawCards(container: HTMLElement, issueIds: Iterable<string>): void {
  const state = boards.get(container);
  if (!state) return;
  const parts: CardParts = new Map();
  for (const id of issueIds) {
    const had = state.drawn.get(id);
    if (!had) continue;
    // One out of its window is drawn again when it comes back.
    if (!had.card.isConnected) {
      state.drawn.delete(id);
      continue;
    }
    const issue = get().issues.find((i) => i.id === id) ?? had.issue;
    const card = issueCard(issue, parts);
    had.card.replaceWith(card);
    state.drawn.set(id, { card, issue });
    state.windows.remeasure(id);
  }
}

// Draws the board anew: what every card shows changed (tags, people, words).
export function redrawBoard(container: HTMLElement, handlers: BoardHandlers): void {
  forget(container);
  renderBoard(container, handlers);
}

// A task opened elsewhere (the palette, a link) shows its card; a card
// already in sight stays where it is.
function showOpened(board: HTMLElement): void {
  const id = get().selectedIssue;
  if (!id || !board.isConnected) return;
  const card = cardOf(board, id);
  if (card) {
    const box = card.getBoundingClientRect();
    if (box.bottom > 0 && box.top < window.innerHeight) return;
  }
  showCard(id);
}

// Draws the cached groups, as a difference from the board on screen when its
// columns are the same.
export function renderBoard(container: HTMLElement, handlers: BoardHandlers): void {
  if (document.body.classList.contains("is-dragging")) {
    // A drag in progress owns the cards; the answer is applied once it lands.
    document.addEventListener("pointerup", () => queueMicrotask(() => renderBoard(container, handlers)), { once: true, capture: true });
    return;
  }
  const { groups, spec } = get();
  // Grouped by owner or date a drop would have no obvious meaning.
  const draggable = (spec?.groupBy ?? "state") === "state";
  const empty = groups.every((g) => g.issues.length === 0);
  const shape = shapeOf(groups, draggable);
  const current = boards.get(container);
  if (!empty && current && applyDifference(current, groups, shape)) {
    measureToPaint("board:answer", "board:drawn", "board:first-draw");
    return;
  }
  forget(container);
  // Columns rise in when the board first appears, not on every redraw.
  const firstDraw = container.querySelector(".board") === null;
  // An empty team or project still shows its columns, to see and edit them;
  // the sentence goes inside the board.
  const withColumns = empty && draggable && groups.length > 0 && !hasNarrowingFilters(spec, get().activeProjectId);
  if (empty && !withColumns) {
    render(container, emptyBoard(handlers));
    return;
  }
  const parts: CardParts = new Map();
  const drawn = new Map<string, Drawn>();
  const first = firstCards();
  const windowed: WindowedColumn[] = [];
  const columns = groups.map((g) => {
    const end = Math.min(first, g.issues.length);
    const col = column(g, draggable, handlers, g.issues.slice(0, end).map((issue) => cardFor(issue, parts, drawn)));
    windowed.push({ list: $(".board-column-cards", col)!, issues: g.issues, span: { start: 0, end } });
    return col;
  });
  const board = el(
    "div",
    { class: draggable ? "board is-draggable" : "board" },
    columns,
    draggable
      ? el(
          "button",
          { type: "button", class: "board-add-column", title: "Add a column", "aria-label": "Add a column", onClick: () => editColumn(null, handlers) },
          el("span", { html: icon("plus", { size: 16 }) }),
          el("span", { text: "Add a column" }),
        )
      : null,
  );
  render(container, board);
  if (firstDraw) stagger(board);
  let state: BoardState | undefined;
  const dragging = wireDragging({ board, draggable, handlers, state: () => state });
  const windows = windowColumns({
    board,
    columns: windowed,
    // Cards are built a column's window at a time; the pieces they share are built once per board.
    card: (issue) => cardFor(issue, state?.parts ?? parts, drawn),
    leftOut: dragging.dragged,
    moved: dragging.replace,
  });
  // The sentence of an empty board sits in its first column, which has no window to keep.
  if (withColumns) windowed[0]?.list.append(emptyBoard(handlers, "board-empty-note"));
  else windows.refresh();
  setRevealer(board, windows.reveal);
  const unsubscribe = subscribe(["selectedIssue"], () => queueMicrotask(() => showOpened(board)));
  state = { board, parts, shape, columns: windowed, drawn, windows, release: () => (dragging.unwire(), unsubscribe()) };
  boards.set(container, state);
  measureToPaint("board:answer", "board:drawn", "board:first-draw");
}
