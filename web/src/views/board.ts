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
import { get, stateById, term } from "../store";
import type { Issue, ViewGroup, ViewSpec } from "../types";
import { setBacklog } from "./board-backlog";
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

// Only the columns a move touched: the others did not change.
function setCounts(columns: (Element | null | undefined)[]): void {
  for (const col of new Set(columns)) {
    const count = col && $(".board-column-count", col);
    if (count) count.textContent = String(col.querySelectorAll(".card").length);
  }
}

const columnOf = (node: Element | null | undefined): Element | null => node?.closest(".board-column") ?? null;

const cardOf = (board: HTMLElement, issueId: string): HTMLElement | null =>
  board.querySelector<HTMLElement>(`.card[data-issue-id="${CSS.escape(issueId)}"]`);

const cardId = (node: Element | null): string | null => (node instanceof HTMLElement && node.classList.contains("card") ? (node.dataset.issueId ?? null) : null);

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
  lean: number;
  // Where the card was, so that a refused move can put it back.
  originList: Element | null;
  originNext: Element | null;
}

function resetDragMarks(board: HTMLElement, drag: Drag | null): void {
  drag?.ghost?.remove();
  drag?.cover?.remove();
  document.body.classList.remove("is-dragging");
  for (const col of $$(".board-column.is-drop-target", board)) col.classList.remove("is-drop-target");
}

function wireDragging(board: HTMLElement, draggable: boolean, handlers: BoardHandlers, drawRest: () => void): () => void {
  let drag: Drag | null = null;

  const redrawCard = (issue: Issue, animate: boolean) => {
    const current = cardOf(board, issue.id);
    if (!current) return;
    const fresh = issueCard(issue);
    current.replaceWith(fresh);
    drawnOn.get(board)?.set(issue.id, { card: fresh, issue });
    if (animate) drop(fresh);
  };

  const begin = (d: Drag, event: PointerEvent) => {
    // Where the card may land is decided among every card of a column.
    drawRest();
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
    d.originList = d.card.parentElement;
    d.originNext = d.card.nextElementSibling;
    d.card.replaceWith(d.placeholder);
    d.cover = el("div", { class: "drag-cover" });
    document.body.append(d.cover, d.ghost);
    document.body.classList.add("is-dragging");
    window.getSelection()?.removeAllRanges();
    d.begun = true;
    d.lastX = event.clientX;
    follow(d, event);
  };

  const follow = (d: Drag, event: PointerEvent) => {
    const speed = event.clientX - d.lastX;
    d.lastX = event.clientX;
    d.lean = Math.max(-MAX_LEAN_DEG, Math.min(MAX_LEAN_DEG, d.lean * 0.72 + speed * 0.5));
    d.ghost!.style.transform = `translate(${event.clientX - d.offsetX}px, ${event.clientY - d.offsetY}px) rotate(${d.lean.toFixed(2)}deg)`;
    const lane = laneAt(d.lanes, event.clientX);
    const target = d.columns[lane];
    if (!target) return;
    d.columns.forEach((col) => col.classList.toggle("is-drop-target", col === target));
    const list = $(".board-column-cards", target)!;
    const cards = $$<HTMLElement>(".card", list);
    const at = insertionIndex(
      cards.map((c) => {
        const r = c.getBoundingClientRect();
        return { top: r.top, height: r.height };
      }),
      event.clientY,
    );
    const before = cards[at] ?? null;
    if (d.placeholder!.parentElement !== list || d.placeholder!.nextElementSibling !== before) list.insertBefore(d.placeholder!, before);
  };

  const land = (d: Drag) => {
    const placeholder = d.placeholder!;
    const list = placeholder.parentElement!;
    const target = list.closest<HTMLElement>(".board-column")!;
    // Under a sort the order within a column is the sort's, not the drop's:
    // the drop changes only the column.
    const byHand = (get().spec?.sortBy ?? "manual") === "manual";
    const after = byHand ? cardId(placeholder.previousElementSibling) : null;
    const before = byHand ? cardId(placeholder.nextElementSibling) : null;
    placeholder.replaceWith(d.card);
    setCounts([columnOf(d.originList), target]);
    const stateId = target.dataset.groupKey!;
    let first = true;
    void moveIssue({ id: d.issueId, stateId, after, before }, (issue) => {
      redrawCard(issue, first);
      first = false;
    }).then((outcome) => {
      if (!outcome || outcome.saved) return;
      // Refused: back to the column and the place it was dragged from.
      const card = cardOf(board, d.issueId);
      const home = d.originList;
      const left = columnOf(card);
      if (card && home?.isConnected) home.insertBefore(card, d.originNext?.parentElement === home ? d.originNext : null);
      setCounts([left, columnOf(home)]);
      redrawCard(outcome.issue, false);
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
      lean: 0,
      originList: null,
      originNext: null,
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
  return () => {
    board.removeEventListener("pointerdown", onDown);
    board.removeEventListener("pointermove", onMove);
    board.removeEventListener("pointerup", onUp);
    board.removeEventListener("pointercancel", onUp);
    board.removeEventListener("keydown", onKey);
    resetDragMarks(board, drag);
    drag = null;
  };
}

// The first screenful of every column is drawn at once; the rest follows a
// few slices per frame, so that a board of thousands shows at once and stays smooth.
const FIRST_CARDS = 10;
const CARDS_PER_ROUND = 20;
const FRAME_BUDGET_MS = 6;
const firstCards = (): number => Math.max(FIRST_CARDS, Math.ceil(window.innerHeight / 80));

interface Rest {
  list: Element;
  issues: Issue[];
  next: number;
}

interface Later {
  // Draws all of it now.
  now(): void;
  // Draws what is left after the drawn cards changed.
  resume(): void;
  stop(): void;
}

// Draws the rest of the columns later, a frame at a time.
function drawLater(rests: Rest[], parts: CardParts, drawn: Map<string, Drawn>): Later {
  let frame = 0;
  const slice = (budget: number): boolean => {
    const open = rests.filter((r) => r.next < r.issues.length);
    const each = Math.ceil(budget / Math.max(1, open.length));
    for (const rest of open) {
      const end = Math.min(rest.issues.length, rest.next + each);
      const fragment = document.createDocumentFragment();
      for (let i = rest.next; i < end; i++) fragment.append(cardFor(rest.issues[i]!, parts, drawn));
      rest.list.append(fragment);
      rest.next = end;
    }
    return open.some((r) => r.next < r.issues.length);
  };
  // A few milliseconds of building a frame, so that scrolling stays smooth meanwhile.
  const step = () => {
    const until = performance.now() + FRAME_BUDGET_MS;
    let more = slice(CARDS_PER_ROUND);
    while (more && performance.now() < until) more = slice(CARDS_PER_ROUND);
    frame = more ? requestAnimationFrame(step) : 0;
  };
  const stop = () => {
    if (frame) cancelAnimationFrame(frame);
    frame = 0;
  };
  // Not in the frame of the first screenful: that one is painted first.
  const resume = () => {
    if (!frame && rests.some((r) => r.next < r.issues.length)) frame = requestAnimationFrame(() => (frame = requestAnimationFrame(step)));
  };
  resume();
  return {
    now: () => {
      stop();
      slice(Infinity);
    },
    resume,
    stop,
  };
}

// A drawn card and the copy of the task it was drawn from: a card whose task
// is the same object is kept as it is.
interface Drawn {
  card: HTMLElement;
  issue: Issue;
}

// By board: what its drag redraws, the updates keep.
const drawnOn = new WeakMap<HTMLElement, Map<string, Drawn>>();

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
  shape: string;
  rests: Rest[];
  drawn: Map<string, Drawn>;
  later: Later;
  unwire: () => void;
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
  state.later.stop();
  setBacklog(state.board, null);
  state.unwire();
  boards.delete(container);
}

// Puts `cards` into `list` in order, moving only what is out of place and
// removing what is no longer there.
function reconcile(list: Element, cards: HTMLElement[]): void {
  let cursor = list.firstElementChild;
  for (const card of cards) {
    if (cursor === card) cursor = cursor.nextElementSibling;
    else list.insertBefore(card, cursor);
  }
  while (cursor) {
    const next = cursor.nextElementSibling;
    cursor.remove();
    cursor = next;
  }
}

// Applies a new answer to the board on screen as a difference: cards kept,
// moved, added or removed, counts set; answers false when the columns changed.
function applyDifference(state: BoardState, groups: ViewGroup[], shape: string): boolean {
  if (state.shape !== shape || !state.board.isConnected) return false;
  const parts: CardParts = new Map();
  const first = firstCards();
  groups.forEach((group, index) => {
    const rest = state.rests[index]!;
    // A column drawn to its end stays whole; one still being drawn keeps what it has.
    const whole = rest.next >= rest.issues.length;
    const count = whole ? group.issues.length : Math.min(group.issues.length, Math.max(first, rest.next));
    reconcile(rest.list, group.issues.slice(0, count).map((issue) => cardFor(issue, parts, state.drawn)));
    rest.issues = group.issues;
    rest.next = count;
    const counter = rest.list.parentElement?.querySelector(".board-column-count");
    if (counter) counter.textContent = String(group.issues.length);
  });
  const shown = new Set(groups.flatMap((g) => g.issues.map((i) => i.id)));
  for (const id of state.drawn.keys()) if (!shown.has(id)) state.drawn.delete(id);
  state.later.resume();
  return true;
}

// Draws the task's card again in place, wherever it is drawn on this board.
export function redrawCards(container: HTMLElement, issueIds: Iterable<string>): void {
  const state = boards.get(container);
  if (!state) return;
  const parts: CardParts = new Map();
  for (const id of issueIds) {
    const had = state.drawn.get(id);
    if (!had?.card.isConnected) continue;
    const issue = get().issues.find((i) => i.id === id) ?? had.issue;
    const card = issueCard(issue, parts);
    had.card.replaceWith(card);
    state.drawn.set(id, { card, issue });
  }
}

// Draws the board anew: what every card shows changed (tags, people, words).
export function redrawBoard(container: HTMLElement, handlers: BoardHandlers): void {
  forget(container);
  renderBoard(container, handlers);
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
  const rests: Rest[] = [];
  const columns = groups.map((g) => {
    const col = column(g, draggable, handlers, g.issues.slice(0, first).map((issue) => cardFor(issue, parts, drawn)));
    rests.push({ list: $(".board-column-cards", col)!, issues: g.issues, next: Math.min(first, g.issues.length) });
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
  if (withColumns) rests[0]?.list.append(emptyBoard(handlers, "board-empty-note"));
  render(container, board);
  if (firstDraw) stagger(board);
  const later = drawLater(rests, parts, drawn);
  setBacklog(board, later.now);
  const unwire = wireDragging(board, draggable, handlers, later.now);
  boards.set(container, { board, shape, rests, drawn, later, unwire });
  drawnOn.set(board, drawn);
  measureToPaint("board:answer", "board:drawn", "board:first-draw");
}
