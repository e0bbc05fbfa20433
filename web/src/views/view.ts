// Draws the cached answer of the active view in the current layout, and
// keeps it in step with the cache. On the board a new answer is applied as a
// difference and a changed task redraws its own card; the other layouts draw
// anew from what they read.
import type { AppContext } from "../app-context";
import type { Dispose } from "../disposables";
import { get, watch, type Cache, type Key } from "../store";
import { redrawBoard, redrawCards, renderBoard, type BoardHandlers } from "./board";
import { renderCalendar } from "./calendar";
import { renderGraph } from "./graph";
import { renderInsights } from "./insights";
import { replaceListeners, type LayoutHandlers } from "./layout-kit";
import { renderList, renderTable } from "./list";
import { reloadColumns, toggleSort } from "./navigation";
import { renderReadme } from "./readme";
import { renderTimeline } from "./timeline";

// What every card draws from besides its task: a change redraws them all.
const CARD_LOOK: Key[] = ["people", "labels", "terms", "markAiOwner", "states", "teams"];
const ANSWER: Key[] = ["groups", "layout", "spec", "activeProjectId", "viewFailed"];

// Tasks whose tags changed, and the parents of changed tasks (their progress).
function touchedCards(changed: ReadonlySet<Key>, before: Readonly<Cache>): Set<string> {
  const now = get();
  const ids = new Set<string>();
  if (changed.has("issueLabels")) {
    for (const id of new Set([...Object.keys(before.issueLabels), ...Object.keys(now.issueLabels)])) {
      if (before.issueLabels[id] !== now.issueLabels[id]) ids.add(id);
    }
  }
  if (changed.has("issues")) {
    const was = new Map(before.issues.map((i) => [i.id, i]));
    for (const issue of now.issues) {
      const old = was.get(issue.id);
      if (old === issue) continue;
      if (issue.parentId) ids.add(issue.parentId);
      if (old?.parentId) ids.add(old.parentId);
    }
  }
  return ids;
}

interface Drawer {
  // The keys whose change draws this layout again.
  redrawOn: Key[];
  draw(container: HTMLElement, handlers: LayoutHandlers, ctx: AppContext): void;
}

const TASK_KEYS: Key[] = [...CARD_LOOK, ...ANSWER, "issueLabels"];

// Layouts other than the board; the insights are about the whole team and
// the readme about one project, so the groups do not redraw them.
const DRAWERS: Record<string, Drawer> = {
  list: { redrawOn: TASK_KEYS, draw: renderList },
  table: { redrawOn: TASK_KEYS, draw: renderTable },
  timeline: { redrawOn: TASK_KEYS, draw: (c, h) => renderTimeline(c, h) },
  calendar: { redrawOn: TASK_KEYS, draw: (c, h) => renderCalendar(c, h) },
  graph: { redrawOn: [...TASK_KEYS, "relations"], draw: (c, h) => renderGraph(c, h) },
  insights: { redrawOn: ["layout", "activeTeam"], draw: (c) => void renderInsights(c) },
  readme: { redrawOn: ["layout", "spec", "projects"], draw: (c, h) => void renderReadme(c, { onToast: h.toast, onOpenIssue: h.onOpenIssue }) },
};

export function mountView(container: HTMLElement, ctx: AppContext): Dispose {
  const handlers: BoardHandlers & LayoutHandlers = {
    onOpenIssue: ctx.openIssue,
    onCreateIssue: ctx.createIssue,
    toast: ctx.toast,
    onColumnsChanged: reloadColumns,
    onSort: toggleSort,
  };
  let drawn: string | null = null;
  const keys = [...new Set<Key>([...TASK_KEYS, "issues", "relations", "activeTeam", "projects"])];
  return watch(keys, (changed, before) => {
    const layout = get().layout;
    const drawer = DRAWERS[layout];
    if (layout !== drawn) {
      // The layout left behind gives back its listeners (and saves what it holds).
      replaceListeners(container, null);
      drawn = layout;
      if (drawer) drawer.draw(container, handlers, ctx);
      else redrawBoard(container, handlers);
      return;
    }
    if (drawer) {
      if (drawer.redrawOn.some((k) => changed.has(k))) drawer.draw(container, handlers, ctx);
      return;
    }
    if (CARD_LOOK.some((k) => changed.has(k))) redrawBoard(container, handlers);
    else if (ANSWER.some((k) => changed.has(k))) renderBoard(container, handlers);
    redrawCards(container, touchedCards(changed, before));
  });
}
