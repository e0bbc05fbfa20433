// What the sidebar's buttons do: cycles, saved views, projects, goals and
// teams. Each action calls its command and reloads what it changed; the
// screens that draw it redraw from the cache.
import type { AppContext } from "./app-context";
import { askConfirm, askForm, askText } from "./components/ask";
import { toast } from "./components/toast";
import { api, reportError, toWenloError } from "./ipc";
import { cycleWindow, deriveTeamKey, refreshPlanning } from "./planning";
import { defaultSpec, get, patch, term } from "./store";
import type { InitiativeSummary, ProjectSummary, SavedView, Team } from "./types";
import { applyView, openGoal, openProject, refreshView, setSpec } from "./views/navigation";

// A refusal of the domain is told in its own words; anything else in the screen's.
function failed(context: string, fallback: string, error: unknown): void {
  const problem = toWenloError(error);
  toast(problem.isUserError ? problem.message : fallback);
  reportError(context, problem);
}

const activeSpec = () => get().spec ?? { ...defaultSpec(), layout: get().layout };

async function reloadAll(): Promise<void> {
  await Promise.all([refreshPlanning(), refreshView()]);
}

export async function startCycle(weeks: number, now = new Date()): Promise<void> {
  const teamId = get().activeTeam;
  if (!teamId) return;
  const { startsAt, endsAt } = cycleWindow(now, weeks);
  try {
    await api.createCycle({ teamId, name: null, startsAt: startsAt.toISOString(), endsAt: endsAt.toISOString() });
  } catch (error) {
    failed("cycle.start", "Couldn't start that cycle.", error);
    return;
  }
  await reloadAll();
  toast(`${term("cycle")} started.`);
}

export async function finishCycle(id: string): Promise<void> {
  let answer;
  try {
    answer = await api.completeCycle(id);
  } catch (error) {
    failed("cycle.finish", "Couldn't finish that cycle.", error);
    return;
  }
  await reloadAll();
  const { completed, rolledOver } = answer;
  toast(
    rolledOver > 0
      ? `${completed} done, ${rolledOver} moved to the next ${term("cycle", { lower: true })}.`
      : `${completed} done — nothing left over.`,
    5000,
  );
}

export async function saveView(): Promise<void> {
  const { workspace, activeTeam } = get();
  if (!workspace) return;
  const name = await askText("Save these filters as a view", { placeholder: "Called what?" });
  if (!name) return;
  try {
    const view = await api.createView(workspace.id, activeTeam, name, activeSpec());
    await refreshPlanning();
    patch({ activeNav: "view", activeViewId: view.id, activeProjectId: undefined, activeGoalId: undefined, activeCycleId: undefined });
    toast(`Saved “${view.name}”`);
  } catch (error) {
    failed("view.save", "Couldn't save that view.", error);
  }
}

export async function updateView(view: SavedView): Promise<void> {
  try {
    await api.updateView(view.id, null, activeSpec());
    await refreshPlanning();
    toast(`Updated “${view.name}”`);
  } catch (error) {
    failed("view.update", "Couldn't update that view.", error);
  }
}

export const undoViewChanges = (view: SavedView): void => applyView(view);

// Every rename asks with the current name filled in, saves, then redraws.
async function rename(title: string, current: string, save: (name: string) => Promise<void>, context: string, fallback = "Couldn't rename that."): Promise<void> {
  const name = await askText(title, { value: current, confirm: "Rename" });
  if (!name) return;
  try {
    await save(name);
  } catch (error) {
    failed(context, fallback, error);
  }
}

export const renameView = (view: SavedView): Promise<void> =>
  rename(
    "Rename this view",
    view.name,
    async (name) => {
      await api.updateView(view.id, name, null);
      await refreshPlanning();
    },
    "view.rename",
    "Couldn't rename that view.",
  );

export async function deleteView(view: SavedView): Promise<void> {
  try {
    await api.deleteView(view.id);
  } catch (error) {
    reportError("view.delete", error);
    return;
  }
  // Gone from the list and the header at once; the rest of the planning data follows.
  patch({
    savedViews: get().savedViews.filter((v) => v.id !== view.id),
    ...(get().activeViewId === view.id ? { activeViewId: null, activeNav: undefined } : {}),
  });
  await refreshPlanning();
}

export async function newProject(): Promise<void> {
  const workspace = get().workspace;
  if (!workspace) return;
  const name = await askText(`New ${term("project", { lower: true })}`, { placeholder: "Called what?", confirm: "Add it" });
  if (!name) return;
  try {
    const project = await api.createProject(workspace.id, name);
    await refreshPlanning();
    openProject(project.id);
  } catch (error) {
    failed("project.create", "Couldn't create that.", error);
  }
}

export const renameProject = (project: ProjectSummary): Promise<void> =>
  rename(
    `Rename ${project.name}`,
    project.name,
    async (name) => {
      await api.renameProject(project.id, name);
      await refreshPlanning();
    },
    "project.rename",
  );

export async function newGoal(): Promise<void> {
  const workspace = get().workspace;
  if (!workspace) return;
  const name = await askText(`New ${term("initiative", { lower: true })}`, { placeholder: "What are you aiming at?", confirm: "Add it" });
  if (!name) return;
  try {
    const goal = await api.createInitiative(workspace.id, name);
    await refreshPlanning();
    toast(`Added “${goal.name}”`);
  } catch (error) {
    failed("goal.create", "Couldn't create that.", error);
  }
}

export const renameGoal = (goal: InitiativeSummary): Promise<void> =>
  rename(
    `Rename ${goal.name}`,
    goal.name,
    async (name) => {
      await api.renameInitiative(goal.id, name);
      await refreshPlanning();
    },
    "goal.rename",
  );

// The list on screen is the list saved.
export async function linkGoalProjects(goal: InitiativeSummary, projectIds: string[]): Promise<void> {
  try {
    await api.setInitiativeProjects(goal.id, projectIds);
    await refreshPlanning();
  } catch (error) {
    failed("goal.link", "Couldn't save that.", error);
    return;
  }
  if (get().activeGoalId === goal.id) openGoal(get().goals.find((g) => g.id === goal.id) ?? { ...goal, projectIds });
}

export function chooseGoalProjects(goal: InitiativeSummary, ctx: AppContext): void {
  const projects = get().projects;
  if (projects.length === 0) {
    toast(`Make a ${term("project", { lower: true })} first — a goal rolls those up.`);
    return;
  }
  ctx.panels.openGoalProjects?.(goal, projects, (ids) => linkGoalProjects(goal, ids));
}

export async function deleteGoal(goal: InitiativeSummary): Promise<void> {
  const sure = await askConfirm(`Delete “${goal.name}”?`, {
    body: "The projects under it stay exactly where they are.",
    confirm: "Delete it",
    danger: true,
  });
  if (!sure) return;
  try {
    await api.deleteInitiative(goal.id);
    await refreshPlanning();
    toast(`Deleted “${goal.name}”`);
  } catch (error) {
    failed("goal.delete", "Couldn't delete that.", error);
  }
}

let switches = 0;

// The columns of the new team land in one patch with the switch; when that
// read fails the team becomes active all the same. Its tasks come once, with
// the view's answer: the default view shows every live one.
export async function switchTeam(teamId: string): Promise<void> {
  const switching = ++switches;
  const narrowing = { activeNav: "all", activeViewId: null, activeProjectId: undefined, activeGoalId: undefined, activeCycleId: undefined };
  try {
    const states = await api.listWorkflowStates(teamId);
    if (switching !== switches) return;
    patch({ activeTeam: teamId, ...narrowing, states });
  } catch (error) {
    if (switching !== switches) return;
    reportError("team.switch", error);
    patch({ activeTeam: teamId, ...narrowing });
  }
  setSpec({ ...defaultSpec(), layout: get().layout });
  await refreshPlanning();
}

export async function newTeam(): Promise<void> {
  const workspace = get().workspace;
  if (!workspace) return;
  const answer = await askForm(
    `New ${term("team", { lower: true })}`,
    [
      { name: "name", label: "Called", placeholder: "Platform" },
      {
        name: "key",
        label: "Key",
        placeholder: "PRD",
        hintOf: (key) =>
          `Tasks here will be ${key || "KEY"}-1, ${key || "KEY"}-2, and so on. It cannot be changed later — every reference written anywhere points through it.`,
        derive: deriveTeamKey,
      },
    ],
    { confirm: "Add it" },
  );
  if (!answer) return;
  let team: Team;
  try {
    team = await api.addTeam(workspace.id, answer.name!, answer.key!);
  } catch (error) {
    failed("team.create", "Couldn't add that team.", error);
    return;
  }
  patch({ teams: [...get().teams, team] });
  await switchTeam(team.id);
  toast(`Added ${team.name}. Its tasks will be ${team.key}-1, ${team.key}-2, and so on.`);
}

export const renameTeam = (team: Team): Promise<void> =>
  rename(
    `Rename ${team.name}`,
    team.name,
    async (name) => {
      const renamed = await api.renameTeam(team.id, name);
      patch({ teams: get().teams.map((t) => (t.id === team.id ? renamed : t)) });
    },
    "team.rename",
  );

export function deleteTeamHint(name: string, tasks: number): string {
  const what = tasks === 0 ? " This team has no tasks." : ` This will delete ${tasks} ${tasks === 1 ? "task" : "tasks"} belonging to ${name}.`;
  return `Are you sure you want to delete this team?${what}`;
}

export async function deleteTeam(team: Team): Promise<void> {
  if (get().teams.length <= 1) {
    toast("Cannot delete the only team in a workspace.");
    return;
  }
  const issues = get().issues.filter((i) => i.teamId === team.id && !i.archivedAt).length;
  const answer = await askForm(
    `Delete team “${team.name}”?`,
    [{ name: "confirm", label: `Type "${team.name}" to confirm`, placeholder: team.name, hint: deleteTeamHint(team.name, issues) }],
    { confirm: `Permanently Delete ${team.name}`, danger: true },
  );
  if (!answer) return;
  if (answer.confirm !== team.name) {
    toast("Team name did not match.");
    return;
  }
  try {
    await api.deleteTeam(team.id);
  } catch (error) {
    failed("team.delete", "Couldn't delete that team.", error);
    return;
  }
  const teams = get().teams.filter((t) => t.id !== team.id);
  patch({ teams });
  if (get().activeTeam === team.id && teams[0]) await switchTeam(teams[0].id);
  else await refreshPlanning();
  toast(`Deleted team “${team.name}”`);
}

// The active team was deleted elsewhere: show the first team rather than an
// empty board that cannot file.
export async function fallBackToFirstTeam(): Promise<boolean> {
  const { teams, activeTeam } = get();
  if (teams.length === 0 || teams.some((t) => t.id === activeTeam)) return false;
  await switchTeam(teams[0]!.id);
  return true;
}
