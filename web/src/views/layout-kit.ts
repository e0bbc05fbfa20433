// What the layouts beside the board share: their handlers, the two empty
// states, the tasks they draw, and one delegated listener that opens a task.
import { emptyState } from "../components/empty-state";
import type { Toast } from "../components/toast";
import { delegate, el, render } from "../dom";
import { stagger } from "../motion";
import { measureToPaint } from "../perf";
import { icon } from "../icons";
import { get, term } from "../store";
import type { Issue, ViewSpec } from "../types";

export interface LayoutHandlers {
  onOpenIssue(issueId: string): void;
  onCreateIssue(stateId: string | null): void;
  toast: Toast;
  onSort(sortBy: string): void;
}

// Any clause but the open project's own narrows the view.
export function narrowed(spec: ViewSpec | null, activeProjectId: string | null | undefined): boolean {
  return (spec?.filters ?? []).some((f) => !(f.field === "project" && activeProjectId && "in_" in f && f.in_.length === 1 && f.in_[0] === activeProjectId));
}

export function emptyIssues(handlers: Pick<LayoutHandlers, "onCreateIssue">, iconName: string): HTMLElement {
  const { spec, activeProjectId } = get();
  if (narrowed(spec, activeProjectId)) return emptyState("Nothing matches", "Try clearing a filter, or search for something else.", { iconName });
  const task = term("issue", { lower: true });
  const empty = emptyState("Nothing here yet", `Press C to add your first ${task}.`, { iconName });
  empty.append(
    el("button", { type: "button", class: "button is-primary empty-state-action", html: icon("plus", { size: 16 }), onClick: () => handlers.onCreateIssue(null) }, `New ${task}`),
  );
  return empty;
}

// Every task of every group in group order, each once (grouped by tag a task
// can stand in two groups).
export function shownIssues(): Issue[] {
  const seen = new Set<string>();
  const out: Issue[] = [];
  for (const group of get().groups) {
    for (const issue of group.issues) {
      if (seen.has(issue.id)) continue;
      seen.add(issue.id);
      out.push(issue);
    }
  }
  return out;
}

// A click, or Enter or Space on a focused element, opens its task.
export function openOnActivate(container: HTMLElement, selector: string, open: (issueId: string) => void): () => void {
  const offClick = delegate<MouseEvent>(container, "click", selector, (_event, match) => {
    if (match.dataset.issueId) open(match.dataset.issueId);
  });
  const offKey = delegate<KeyboardEvent>(container, "keydown", selector, (event, match) => {
    // A button opens through its own click.
    if ((event.key !== "Enter" && event.key !== " ") || event.target !== match || match instanceof HTMLButtonElement) return;
    event.preventDefault();
    if (match.dataset.issueId) open(match.dataset.issueId);
  });
  return () => {
    offClick();
    offKey();
  };
}

// Each draw first removes the listeners of the view it replaces.
const cleanups = new WeakMap<HTMLElement, () => void>();

export function replaceListeners(container: HTMLElement, next: (() => void) | null): void {
  cleanups.get(container)?.();
  if (next) cleanups.set(container, next);
  else cleanups.delete(container);
}

// Past the first screenful, rows are built a frame at a time: a long list is
// on screen within a frame of its answer and stays scrollable meanwhile. The
// rest waits for the first screenful to be painted, so that it does not make
// that frame longer.
const SPARE_ROWS = 2;
export const firstRows = (rowHeightPx = 30): number => Math.ceil(window.innerHeight / rowHeightPx) + SPARE_ROWS;
const FRAME_BUDGET_MS = 8;

export interface Chunked {
  // Builds everything left at once.
  now(): void;
  stop(): void;
}

export function drawInChunks(items: readonly (() => void)[], first = firstRows()): Chunked {
  let next = 0;
  const build = (until: number) => {
    while (next < items.length && (next < first || performance.now() < until)) items[next++]!();
  };
  build(Number.NEGATIVE_INFINITY);
  let frame = 0;
  const step = () => {
    build(performance.now() + FRAME_BUDGET_MS);
    frame = next < items.length ? requestAnimationFrame(step) : 0;
  };
  if (next < items.length) frame = requestAnimationFrame(() => (frame = requestAnimationFrame(step)));
  return {
    now: () => build(Number.POSITIVE_INFINITY),
    stop: () => {
      if (frame) cancelAnimationFrame(frame);
      frame = 0;
    },
  };
}

export interface Shown {
  container: HTMLElement;
  view: HTMLElement;
  // The element whose first children rise in, and how many of them.
  rising: Element;
  risingLimit: number;
  // What opens a task, inside `rising`.
  opens: string;
  open(issueId: string): void;
  later: Chunked;
  // The page's measure: "<name>:draw", from `since` to the first frame painted.
  name: string;
  since?: string;
}

// Puts a drawn layout on screen with its listeners, given back on the next draw.
export function show(s: Shown): void {
  render(s.container, s.view);
  stagger(s.rising, "is-entering", s.risingLimit);
  const off = openOnActivate(s.rising as HTMLElement, s.opens, s.open);
  replaceListeners(s.container, () => {
    s.later.stop();
    off();
  });
  measureToPaint(s.since ?? "board:answer", `${s.name}:drawn`, `${s.name}:draw`);
}
