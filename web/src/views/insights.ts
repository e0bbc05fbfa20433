// Four charts about the active team from history. Every figure comes from the
// command; this view only turns numbers into pixels, and never draws more
// confidence than there is.
import { emptyState } from "../components/empty-state";
import { el, render } from "../dom";
import { reportError, toWenloError } from "../ipc";
import { layoutApi } from "../layout-calls";
import { get } from "../store";
import { chartY, duration, round } from "./insight-words";
import { replaceListeners } from "./layout-kit";

interface BurndownDay {
  scope: number;
  remaining: number;
  projected: boolean;
}

export interface InsightsAnswer {
  burndown?: { days: BurndownDay[]; startedWith: number; addedAfterStart: number } | null;
  cycleName?: string | null;
  pace: { cycles: { cycleId?: string; name: string; completed: number; inProgress: number }[]; enough: boolean; average: number; fromCycles: number };
  cycleTime: { samples: unknown[]; medianHours: number; p90Hours: number };
  workload: { people: { userId: string; open: number; overdue: number }[]; unowned: number };
  names: Record<string, string>;
}

const SVG = "http://www.w3.org/2000/svg";
const LEFT = 32;
const RIGHT = 628;

function svgNode<K extends keyof SVGElementTagNameMap>(tag: K, attrs: Record<string, string | number>, text?: string): SVGElementTagNameMap[K] {
  const node = document.createElementNS(SVG, tag);
  for (const [k, v] of Object.entries(attrs)) node.setAttribute(k, String(v));
  if (text !== undefined) node.textContent = text;
  return node;
}

function section(title: string, hint: string | null, body: Node): HTMLElement {
  return el("section", { class: "insight" }, el("h2", { class: "insight-title", text: title }), hint ? el("p", { class: "insight-hint", text: hint }) : null, el("div", { class: "insight-body" }, body));
}

const note = (text: string) => el("p", { class: "insight-empty", text });

function burndown(answer: InsightsAnswer): HTMLElement {
  const b = answer.burndown;
  if (!b || b.days.length < 2) return section("Burndown", null, note("No cycle is running, so there is nothing to burn down yet."));
  const n = b.days.length;
  const max = Math.max(1, ...b.days.map((d) => d.scope));
  const x = (i: number) => LEFT + (i / (n - 1)) * (RIGHT - LEFT);
  // Days still to come are left empty: a flat line would read as finished work.
  const line = (value: (d: BurndownDay) => number) =>
    b.days
      .map((d, i) => (d.projected ? null : `${x(i)},${chartY(value(d), max)}`))
      .filter((p): p is string => p !== null)
      .join(" ");
  const svg = svgNode("svg", { class: "insight-chart", viewBox: "0 0 640 200", role: "img", "aria-label": `Burndown over ${n} days` });
  svg.append(
    svgNode("line", { class: "chart-ideal", x1: x(0), y1: chartY(b.startedWith, max), x2: x(n - 1), y2: chartY(0, max) }),
    svgNode("polyline", { class: "chart-scope", points: line((d) => d.scope), fill: "none" }),
    svgNode("polyline", { class: "chart-remaining", points: line((d) => d.remaining), fill: "none" }),
    svgNode("line", { class: "chart-axis", x1: LEFT, y1: 176, x2: RIGHT, y2: 176 }),
    svgNode("text", { class: "chart-label", x: LEFT, y: 194, "text-anchor": "start" }, "Start"),
    svgNode("text", { class: "chart-label", x: RIGHT, y: 194, "text-anchor": "end" }, "End"),
  );
  const added = b.addedAfterStart;
  const hint =
    added > 0
      ? `${added} ${added === 1 ? "task" : "tasks"} were added after the cycle started. The scope line shows where.`
      : "The scope line shows the total; the solid line shows what is left.";
  return section(answer.cycleName ? `Burndown — ${answer.cycleName}` : "Burndown", hint, svg);
}

function bar(label: string, value: string, fraction: number, { partial = false, late = 0, lateTitle = "" } = {}): HTMLElement {
  const percent = (f: number) => `${Math.max(0, Math.min(1, Number.isFinite(f) ? f : 0)) * 100}%`;
  return el(
    "div",
    { class: partial ? "insight-bar is-partial" : "insight-bar" },
    el("span", { class: "insight-bar-label", text: label, title: label }),
    el(
      "span",
      { class: "insight-bar-track" },
      el("span", { class: "insight-bar-fill", style: `width: ${percent(fraction)}` }),
      late > 0 ? el("span", { class: "insight-bar-late", title: lateTitle, style: `width: ${percent(late)}` }) : null,
    ),
    el("span", { class: "insight-bar-value", text: value }),
  );
}

function pace(answer: InsightsAnswer): HTMLElement {
  const p = answer.pace;
  if (p.cycles.length === 0) return section("Pace", null, note("Finish a cycle and this fills in."));
  const hint = p.enough
    ? `About ${round(p.average)} finished per cycle, over ${p.fromCycles} of them.`
    : `Not enough finished cycles to call this a trend yet — ${p.fromCycles} so far.`;
  const max = Math.max(1, ...p.cycles.map((c) => c.completed));
  const running = get().cycle?.id;
  return section(
    "Pace",
    hint,
    el(
      "div",
      { class: "insight-bars" },
      p.cycles.map((c) => {
        // A running cycle is not a slow one.
        const live = running !== undefined && c.cycleId === running;
        return bar(c.name, live ? `${c.completed} so far` : String(c.completed), c.completed / max, { partial: live });
      }),
    ),
  );
}

function cycleTime(answer: InsightsAnswer): HTMLElement {
  const t = answer.cycleTime;
  if (t.samples.length === 0) return section("How long work takes", null, note("Nothing has been started and finished yet."));
  const figure = (label: string, value: string, words: string) =>
    el("div", { class: "insight-figure" }, el("span", { class: "insight-figure-label", text: label }), el("strong", { class: "insight-figure-value", text: value }), el("span", { class: "insight-figure-note", text: words }));
  return section(
    "How long work takes",
    "Measured from when somebody started it, not from when it was filed.",
    el(
      "div",
      { class: "insight-figures" },
      figure("Typical", duration(t.medianHours), "half of everything is quicker"),
      figure("Nine times in ten", duration(t.p90Hours), "under this"),
      figure("From", String(t.samples.length), t.samples.length === 1 ? "task" : "tasks"),
    ),
  );
}

function workload(answer: InsightsAnswer): HTMLElement {
  const w = answer.workload;
  if (w.people.length === 0 && w.unowned <= 0) return section("Who is carrying what", null, note("Nothing open at the moment."));
  const max = Math.max(1, w.unowned, ...w.people.map((p) => p.open));
  return section(
    "Who is carrying what",
    "Open work only. Finished and archived tasks are nobody’s load.",
    el(
      "div",
      { class: "insight-bars" },
      w.people.map((p) =>
        bar(answer.names[p.userId] ?? "Someone", p.overdue > 0 ? `${p.open} · ${p.overdue} late` : String(p.open), p.open / max, {
          late: p.overdue / max,
          lateTitle: `${p.overdue} past its date`,
        }),
      ),
      // A queue, not a colleague.
      w.unowned > 0 ? el("div", { class: "insight-unowned" }, bar("Nobody yet", String(w.unowned), w.unowned / max)) : null,
    ),
  );
}

let draws = 0;

export async function renderInsights(container: HTMLElement): Promise<void> {
  replaceListeners(container, null);
  const teamId = get().activeTeam;
  if (!teamId) return;
  const draw = ++draws;
  render(container, el("p", { class: "view-loading", text: "Working it out…" }));
  let answer: InsightsAnswer;
  try {
    answer = await layoutApi.insights<InsightsAnswer>(teamId);
  } catch (error) {
    if (draw !== draws) return;
    reportError("insights", error);
    render(container, emptyState("Insights aren’t available here", toWenloError(error).message, { iconName: "insights" }));
    return;
  }
  if (draw !== draws || !container.isConnected) return;
  render(container, el("div", { class: "insights-view" }, burndown(answer), pace(answer), cycleTime(answer), workload(answer)));
}

