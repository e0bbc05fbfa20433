// The graph: what waits on what, left to right. Only tasks in a blocking link
// are drawn; a link that closes a loop is set aside, drawn apart and named.
import { emptyState } from "../components/empty-state";
import { stateDot } from "../components/issue-card";
import { el, render } from "../dom";
import { icon } from "../icons";
import { reportError } from "../ipc";
import { layoutApi, type Relation } from "../layout-calls";
import { mark } from "../perf";
import { get, isDone, patch, reference, stateById, term } from "../store";
import type { Issue } from "../types";
import { assignDepths, edgePath, layout, NODE_HEIGHT, NODE_WIDTH, type GraphNode } from "./graph-layout";
import { drawInChunks, replaceListeners, show, shownIssues, type LayoutHandlers } from "./layout-kit";

let loads = 0;
// Until the relations of the team shown have come, the graph says it is
// reading them rather than that nothing waits on anything.
let waiting = false;
let loadedFor: string | null = null;

// One call for every task on screen. An answer is dropped when a newer load
// started or the team changed meanwhile; a failure leaves the graph empty
// rather than half drawn.
export async function loadRelations(): Promise<void> {
  const load = ++loads;
  waiting = true;
  const team = get().activeTeam;
  const ids = shownIssues().map((i) => i.id);
  let relations: Relation[];
  try {
    relations = ids.length === 0 ? [] : await layoutApi.issueRelations(ids);
  } catch (error) {
    reportError("graph.relations", error);
    relations = [];
  }
  if (load !== loads || get().activeTeam !== team) return;
  waiting = false;
  loadedFor = team;
  mark("graph:relations");
  patch({ relations });
}

const SVG = "http://www.w3.org/2000/svg";

// The ordinary links are one path: a thousand elements would each be styled.
// A link that closes a loop keeps a path of its own.
function edgeLayer(paths: { d: string; loop: boolean }[], width: number, height: number): SVGSVGElement {
  const svg = document.createElementNS(SVG, "svg");
  svg.setAttribute("class", "graph-edges");
  svg.setAttribute("width", String(width));
  svg.setAttribute("height", String(height));
  svg.setAttribute("aria-hidden", "true");
  const path = (d: string, loop: boolean) => {
    const made = document.createElementNS(SVG, "path");
    made.setAttribute("d", d);
    made.setAttribute("class", loop ? "graph-edge is-loop" : "graph-edge");
    svg.append(made);
  };
  const ordinary = paths.filter((p) => !p.loop).map((p) => p.d);
  if (ordinary.length > 0) path(ordinary.join(" "), false);
  for (const { d } of paths.filter((p) => p.loop)) path(d, true);
  return svg;
}

function nodeButton(issue: Issue, blockers: number, x: number, y: number): HTMLElement {
  const waiting = term("blockedBy");
  return el(
    "button",
    {
      type: "button",
      class: isDone(issue) ? "graph-node is-done" : "graph-node",
      dataIssueId: issue.id,
      dataKeepsDetail: true,
      title: issue.title,
      style: `left: ${x}px; top: ${y}px; width: ${NODE_WIDTH}px; height: ${NODE_HEIGHT}px`,
    },
    el(
      "span",
      { class: "graph-node-top" },
      stateDot(stateById(issue.stateId)),
      el("span", { class: "graph-node-ref", text: reference(issue) }),
      blockers > 0
        ? el("span", { class: "graph-node-wait", title: `${waiting} ${blockers}`, text: `${waiting.toLowerCase()} ${blockers}` })
        : el("span", { class: "graph-node-ready", text: "ready" }),
    ),
    el("span", { class: "graph-node-title", text: issue.title }),
  );
}

const loopSentence = (n: number): string =>
  n === 1 ? "Two tasks are waiting on each other — neither can start." : `${n} loops here: tasks waiting on each other, so none can start.`;

export function renderGraph(container: HTMLElement, handlers: Pick<LayoutHandlers, "onOpenIssue">): void {
  replaceListeners(container, null);
  const shown = new Map(shownIssues().map((i) => [i.id, i]));
  const edges = (get().relations as Relation[]).filter((r) => r.kind === "blocks" && shown.has(r.from) && shown.has(r.to));
  if (edges.length === 0 && (waiting || loadedFor !== get().activeTeam)) {
    render(container, el("p", { class: "view-loading", text: "Reading what waits on what…" }));
    return;
  }
  if (edges.length === 0) {
    render(container, emptyState("Nothing is waiting on anything", "Open a task and add “waiting on” to see how work lines up here.", { iconName: "timeline" }));
    return;
  }
  const byId = new Map<string, GraphNode>();
  const node = (id: string) => {
    let found = byId.get(id);
    if (!found) byId.set(id, (found = { id, blockedBy: [] }));
    return found;
  };
  for (const edge of edges) {
    node(edge.from);
    node(edge.to).blockedBy.push(edge.from);
  }
  const nodes = [...byId.values()];
  const { depth, loops } = assignDepths(nodes);
  const placed = layout(nodes, depth);
  const at = new Map(placed.placed.map((p) => [p.id, p]));
  const closing = new Set(loops.map(([from, to]) => `${from}\n${to}`));
  const paths = edges.map((e) => ({ d: edgePath(at.get(e.from)!, at.get(e.to)!), loop: closing.has(`${e.from}\n${e.to}`) }));
  const canvas = el(
    "div",
    { class: "graph-canvas", style: `width: ${placed.width}px; height: ${placed.height}px` },
    edgeLayer(paths, placed.width, placed.height),
  );
  const later = drawInChunks(placed.placed.map((p) => () => canvas.append(nodeButton(shown.get(p.id)!, byId.get(p.id)!.blockedBy.length, p.x, p.y))));
  const view = el(
    "div",
    { class: "graph-view" },
    loops.length > 0 ? el("p", { class: "graph-loops", role: "status" }, el("span", { html: icon("cycle", { size: 15 }) }), el("span", { text: loopSentence(loops.length) })) : null,
    canvas,
  );
  show({ container, view, rising: canvas, risingLimit: 30, opens: ".graph-node", open: handlers.onOpenIssue, later, name: "graph", since: "graph:relations" });
}
