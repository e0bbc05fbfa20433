// The view header: what is on screen, how many tasks, the layout tabs and
// the button that files a new task. Rebuilt whole when what it draws changes.
import type { AppContext } from "../app-context";
import { subject, visibleCount } from "../components/context";
import { el } from "../dom";
import { icon } from "../icons";
import { get, term, userPermissions } from "../store";
import { setLayout, showAll } from "./navigation";

export const LAYOUTS: [string, string][] = [
  ["board", "Board"],
  ["list", "List"],
  ["table", "Table"],
  ["timeline", "Timeline"],
  ["calendar", "Calendar"],
  ["graph", "Graph"],
  ["insights", "Insights"],
];

// The readme belongs to one project: offered only while the first project
// clause names exactly one known project.
export function readmeOffered(): boolean {
  const { spec, projects } = get();
  const first = spec?.filters.find((f) => f.field === "project");
  const only = first && "in_" in first && first.in_.length === 1 ? first.in_[0] : null;
  return only !== null && only !== undefined && projects.some((p) => p.id === only);
}

export function subtitle(count: number, subjectName: string | null): string {
  const tasks = term("issue", { plural: count !== 1, lower: true });
  const figure = count.toLocaleString("en-GB");
  return subjectName === null ? `${figure} ${tasks}` : `${figure} ${tasks} in ${subjectName}`;
}

export function buildHeader(ctx: Pick<AppContext, "createIssue">): HTMLElement {
  const about = subject();
  const { layout, teams, activeTeam } = get();
  const teamName = teams.find((t) => t.id === activeTeam)?.name;
  const tabs = readmeOffered() ? [...LAYOUTS, ["readme", "Readme"] as [string, string]] : LAYOUTS;
  return el(
    "header",
    { class: "view-header", dataSubject: about.kind },
    el(
      "div",
      { class: "view-heading" },
      el(
        "h1",
        { class: "view-title" },
        el("span", { class: "view-title-text", text: about.name }),
        about.kind === "team"
          ? null
          : el("button", {
              type: "button",
              class: "icon-button view-back",
              title: `Back to all of ${teamName ?? "the team"}`,
              "aria-label": `Back to all of ${teamName ?? "the team"}`,
              html: icon("close", { size: 14 }),
              onClick: showAll,
            }),
      ),
      el("p", { class: "view-subtitle", text: subtitle(visibleCount(), about.kind === "team" ? null : about.name) }),
    ),
    el("span", { class: "view-header-spacer", dataDragRegion: true }),
    el(
      "div",
      { class: "layout-tabs", role: "tablist", "aria-label": "Layout", dataCount: tabs.length },
      tabs.map(([value, label]) =>
        el(
          "button",
          {
            type: "button",
            role: "tab",
            class: "layout-tab",
            title: label,
            "aria-label": label,
            dataLayout: value,
            "aria-selected": value === layout ? "true" : "false",
            onClick: () => setLayout(value),
          },
          el("span", { html: icon(value, { size: 16 }) }),
          el("span", { text: label }),
        ),
      ),
    ),
    userPermissions().canWrite
      ? el(
          "button",
          { type: "button", class: "button is-primary view-new", onClick: () => ctx.createIssue(null) },
          el("span", { html: icon("plus", { size: 16 }) }),
          el("span", { text: `New ${term("issue", { lower: true })}` }),
        )
      : null,
  );
}

