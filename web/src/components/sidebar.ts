// The sidebar: the work in front of the user, the running cycle, saved views,
// projects, goals and teams. Rebuilt whole from the cache when what it draws changes.
import type { AppContext } from "../app-context";
import { el, type Child } from "../dom";
import { icon } from "../icons";
import { cycleDays, cycleName, cyclePreview, goalProgress, percent, projectFigure } from "../planning";
import * as act from "../planning-actions";
import { get, isDone, issues, term, userPermissions } from "../store";
import type { ProjectSummary } from "../types";
import { activeNav, applyView, openGoal, openProject, showAll, showCycle, showKind, showTriage } from "../views/navigation";
import { specsDiffer } from "../views/view-query";
import { askChoice } from "./ask";

interface RowOptions {
  iconName: string;
  label: string;
  onOpen: () => void;
  active?: boolean;
  title?: string;
  count?: Child;
  countTitle?: string;
  actions?: Child[];
  className?: string;
}

// A labelled button that acts, behind a decorative icon that does the same
// for the pointer only, then the count and the small actions.
function row(o: RowOptions): HTMLElement {
  return el(
    "div",
    { class: `side-row${o.active ? " is-active" : ""}${o.className ? ` ${o.className}` : ""}` },
    el("button", { type: "button", class: "side-row-icon", tabindex: -1, "aria-hidden": "true", html: icon(o.iconName, { size: 16 }), onClick: o.onOpen }),
    el("button", { type: "button", class: "side-row-label", title: o.title ?? null, "aria-current": o.active ? "true" : null, text: o.label, onClick: o.onOpen }),
    o.count !== undefined
      ? el("span", { class: "side-row-count", title: o.countTitle ?? null }, typeof o.count === "number" ? o.count.toLocaleString("en-GB") : o.count)
      : null,
    o.actions && o.actions.length > 0 ? el("span", { class: "side-row-actions" }, o.actions) : null,
  );
}

const small = (iconName: string, title: string, onClick: () => unknown): HTMLElement =>
  el("button", { type: "button", class: "icon-button side-action", title, "aria-label": title, html: icon(iconName, { size: 14 }), onClick: () => void onClick() });

function section(heading: string, add: HTMLElement | null, ...children: Child[]): HTMLElement {
  return el(
    "section",
    { class: "side-section" },
    el("header", { class: "side-heading" }, el("h2", { class: "side-heading-text", text: heading }), add),
    children,
  );
}

const empty = (text: string): HTMLElement => el("p", { class: "side-empty", text });

function workSection(): HTMLElement {
  const live = issues();
  const nav = activeNav();
  const kindOf = (id: string) => get().states.find((s) => s.id === id)?.kind;
  const triage = live.filter((i) => !i.assigneeId && !i.cycleId && !isDone(i)).length;
  return section(
    "Work",
    null,
    row({ iconName: "inbox", label: term("triage"), count: triage, active: nav === "triage", onOpen: showTriage }),
    row({ iconName: "target", label: `All ${term("issue", { plural: true, lower: true })}`, count: live.length, active: nav === "all", onOpen: showAll }),
    row({ iconName: "cycle", label: "In progress", count: live.filter((i) => kindOf(i.stateId) === "started").length, active: nav === "started", onOpen: () => showKind("started") }),
    row({ iconName: "archive", label: "Done", count: live.filter(isDone).length, active: nav === "completed", onOpen: () => showKind("completed") }),
  );
}

function cycleSection(weeks: { value: number }): HTMLElement {
  const cycle = get().cycle;
  const heading = term("cycle");
  if (!cycle) {
    const preview = el("p", { class: "cycle-preview", text: cyclePreview(new Date(), weeks.value) });
    const choose = el(
      "select",
      {
        class: "filter-select cycle-length",
        "aria-label": "Length",
        onChange: (e: Event) => {
          weeks.value = Number((e.target as HTMLSelectElement).value);
          preview.textContent = cyclePreview(new Date(), weeks.value);
        },
      },
      [1, 2, 3, 4].map((n) => el("option", { value: n, selected: n === weeks.value, text: n === 1 ? "1 week" : `${n} weeks` })),
    );
    return section(
      heading,
      null,
      el("p", { class: "side-empty", text: `No ${term("cycle", { lower: true })} is running.` }),
      el("div", { class: "cycle-start" }, choose, el("button", { type: "button", class: "button is-small cycle-start-button", text: "Start one", onClick: () => void act.startCycle(weeks.value) })),
      preview,
    );
  }
  const name = cycleName(cycle);
  const { done, total, addedAfterStart } = cycle.progress;
  return section(
    heading,
    null,
    el(
      "button",
      { type: "button", class: `cycle-now${activeNav() === "cycle" ? " is-active" : ""}`, title: `Show the work in ${name}`, onClick: () => showCycle(cycle.id) },
      el("span", { class: "cycle-name", text: name }),
      el("span", { class: `cycle-days${cycle.daysLeft < 0 ? " is-over" : ""}`, text: cycleDays(cycle.daysLeft) }),
    ),
    el("div", { class: "cycle-bar", role: "presentation" }, el("span", { class: "cycle-bar-fill", style: `width: ${percent({ done, total })}%` })),
    el(
      "p",
      { class: "cycle-figures" },
      el("span", { text: `${done}/${total} done` }),
      addedAfterStart > 0 ? el("span", { class: "cycle-added", title: "Added after the cycle started", text: `+${addedAfterStart} added` }) : null,
    ),
    cycle.daysLeft < 0
      ? el("button", { type: "button", class: "button is-small cycle-finish", title: "Unfinished work moves to the next cycle", text: "Finish and roll over", onClick: () => void act.finishCycle(cycle.id) })
      : null,
  );
}

function viewsSection(): HTMLElement {
  const { savedViews, activeViewId, spec, currentUserId } = get();
  const may = userPermissions();
  const rows = savedViews.flatMap((view) => {
    const applied = view.id === activeViewId;
    const out: Child[] = [
      row({
        iconName: "filter",
        label: view.name,
        active: applied && activeNav() === "view",
        onOpen: () => applyView(view),
        actions: [
          small("edit", "Rename this view", () => act.renameView(view)),
          may.canAdmin || view.ownerId === currentUserId ? small("trash", "Delete this view", () => act.deleteView(view)) : null,
        ],
      }),
    ];
    if (applied && spec && specsDiffer(view, spec)) {
      out.push(
        el(
          "div",
          { class: "view-changed" },
          el("span", { class: "view-changed-text", text: "Filters changed" }),
          el("button", { type: "button", class: "link-button", title: `Save these filters into ${view.name}`, text: "Update", onClick: () => void act.updateView(view) }),
          el("button", { type: "button", class: "link-button", title: `Go back to the filters saved in ${view.name}`, text: "Undo", onClick: () => act.undoViewChanges(view) }),
        ),
      );
    }
    return out;
  });
  return section(
    "Views",
    small("plus", "Save the current filters as a view", act.saveView),
    rows.length > 0 ? rows : empty("Filter something, then save it here."),
  );
}

async function showPutAway(putAway: ProjectSummary[], ctx: AppContext): Promise<void> {
  const chosen = await askChoice("Put-away projects", putAway);
  if (chosen) ctx.panels.openProjectPanel?.(chosen);
}

function projectsSection(ctx: AppContext): HTMLElement {
  const { projects, putAwayProjects, activeProjectId } = get();
  const may = userPermissions();
  const plural = term("project", { plural: true });
  return section(
    plural,
    may.canWrite ? small("plus", `New ${term("project", { lower: true })}`, act.newProject) : null,
    projects.length > 0
      ? projects.map((p) =>
          row({
            iconName: "project",
            label: p.name,
            title: `${p.rollup.done} of ${p.rollup.total} done`,
            active: p.id === activeProjectId && activeNav() === "project",
            count: projectFigure(p.rollup),
            onOpen: () => openProject(p.id),
            actions: [
              may.canManageProjects ? small("edit", "Rename", () => act.renameProject(p)) : null,
              ctx.panels.openProjectPanel ? small("settings", `Settings and checkpoints for ${p.name}`, () => ctx.panels.openProjectPanel!(p)) : null,
            ],
          }),
        )
      : empty(`No ${term("project", { plural: true, lower: true })} yet.`),
    putAwayProjects.length > 0
      ? el("button", { type: "button", class: "link-button side-put-away", title: "Projects hidden from this list", text: `${putAwayProjects.length} put away`, onClick: () => void showPutAway(putAwayProjects, ctx) })
      : null,
  );
}

function goalsSection(ctx: AppContext): HTMLElement {
  const { goals, activeGoalId } = get();
  const may = userPermissions();
  return section(
    term("initiative", { plural: true }),
    may.canManageGoals ? small("plus", `New ${term("initiative", { lower: true })}`, act.newGoal) : null,
    goals.length > 0
      ? goals.map((g) => {
          const { figure, detail } = goalProgress(g);
          return row({
            iconName: "target",
            label: g.name,
            title: detail,
            active: g.id === activeGoalId && activeNav() === "goal",
            count: figure,
            countTitle: detail,
            onOpen: () => openGoal(g),
            actions: may.canManageGoals
              ? [
                  small("edit", "Rename", () => act.renameGoal(g)),
                  ctx.panels.openGoalProjects ? small("link", `Choose which ${term("project", { plural: true, lower: true })} count towards this`, () => act.chooseGoalProjects(g, ctx)) : null,
                  small("trash", "Delete this goal", () => act.deleteGoal(g)),
                ]
              : [],
          });
        })
      : empty(`No ${term("initiative", { plural: true, lower: true })} yet.`),
  );
}

function teamsSection(): HTMLElement {
  const { teams, activeTeam } = get();
  const may = userPermissions();
  return section(
    term("team", { plural: true }),
    may.canManageTeams ? small("plus", `New ${term("team", { lower: true })}`, act.newTeam) : null,
    teams.map((t) =>
      row({
        iconName: "team",
        label: t.name,
        active: t.id === activeTeam,
        className: "side-team",
        count: el("span", { class: "team-key", title: "Task references start with this", text: t.key }),
        onOpen: () => void (t.id !== activeTeam ? act.switchTeam(t.id) : undefined),
        actions: may.canManageTeams
          ? [small("edit", "Rename", () => act.renameTeam(t)), teams.length > 1 ? small("trash", `Delete ${t.name}`, () => act.deleteTeam(t)) : null]
          : [],
      }),
    ),
  );
}

export function createSidebar(ctx: AppContext): () => HTMLElement {
  // The chosen cycle length outlives the redraws.
  const weeks = { value: 2 };
  return () =>
    el(
      "aside",
      { class: "sidebar", "aria-label": "Sidebar" },
      workSection(),
      cycleSection(weeks),
      viewsSection(),
      projectsSection(ctx),
      goalsSection(ctx),
      teamsSection(),
      ctx.panels.newSticky ? section("Notes", null, row({ iconName: "sticky", label: "New sticky", onOpen: () => ctx.panels.newSticky!() })) : null,
    );
}
