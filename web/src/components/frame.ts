// The frame of the main window: the top bar, and a body holding the sidebar
// and the workspace area (view header, filter bar, view body). Built once;
// each part subscribes to the cache keys it draws and redraws itself, and
// everything it builds is handed one typed context.
import type { Actions } from "../actions";
import type { AppContext, Frame } from "../app-context";
import { createIssue, markSelected, newFromTemplate, newSticky, openIssue, saveAsTemplate, taskFromNote } from "../actions/tasks";
import { $, el } from "../dom";
import { reportError } from "../ipc";
import { installKeys } from "../keyboard";
import * as detail from "../panels/task-detail";
import * as account from "../panels/account";
import * as assistants from "../panels/assistants";
import * as commits from "../panels/commits";
import * as goalProjects from "../panels/goal-projects";
import * as importPanel from "../panels/import";
import * as repeating from "../panels/repeating";
import * as rules from "../panels/rules";
import * as projectPanel from "../panels/project";
import { followCounts, refreshPlanning } from "../planning";
import * as recentChanges from "../panels/recent-changes";
import * as updates from "../panels/updates";
import * as workspaces from "../panels/workspaces";
import { fallBackToFirstTeam, newGoal, newProject, saveView, switchTeam } from "../planning-actions";
import { get, issueById, subscribe, watch, type Key } from "../store";
import { createFilterBar, replaceKeepingCaret } from "../views/filter-bar";
import { buildHeader } from "../views/header";
import { refreshView, setLayout, showTriage } from "../views/navigation";
import { mountView } from "../views/view";
import { readsTags } from "../views/view-query";
import { renameWorkspaceChip, switchVocabulary, toggleAutoSwitch, toggleDensity } from "./settings-menu";
import { createSidebar } from "./sidebar";
import { toast } from "./toast";
import { buildTopbar, cycleTheme, setTheme } from "./topbar";

// What each part of the chrome draws from.
const WORDS: Key[] = ["terms", "vocabulary"];
const HEADER_KEYS: Key[] = [...WORDS, "layout", "spec", "groups", "teams", "activeTeam", "savedViews", "activeViewId", "goals", "activeGoalId", "projects", "cycles", "currentUserRole"];
const FILTER_KEYS: Key[] = [...WORDS, "layout", "spec"];
const SIDEBAR_KEYS: Key[] = [
  ...WORDS,
  "issues",
  "states",
  "teams",
  "activeTeam",
  "cycle",
  "cycles",
  "savedViews",
  "activeViewId",
  "spec",
  "activeNav",
  "activeProjectId",
  "activeGoalId",
  "activeCycleId",
  "projects",
  "putAwayProjects",
  "goals",
  "currentUserRole",
  "currentUserId",
];

// What the chrome offers the keyboard and the palette.
const chromeActions = (): Partial<Actions> => ({
  focusSearch: () => {
    const box = $<HTMLInputElement>(".filter-search-input");
    box?.focus();
    return box !== null;
  },
  setLayout,
  cycleTheme: () => void cycleTheme(),
  setTheme: (theme) => void setTheme(theme),
  toggleAutoPriority: () => void toggleAutoSwitch("priority"),
  toggleAutoTag: () => void toggleAutoSwitch("tag"),
  showTriage,
  switchTeam: (teamId) => void switchTeam(teamId),
  saveView: () => void saveView(),
  newProject: () => void newProject(),
  newGoal: () => void newGoal(),
  setVocabulary: (vocabulary) => void (get().vocabulary !== vocabulary && switchVocabulary()),
  toggleDensity,
  createIssue: () => void createIssue(),
  openIssue,
  newSticky: () => void newSticky(),
  taskFromNote: () => void taskFromNote(),
  newFromTemplate: () => void newFromTemplate(),
  saveAsTemplate: () => void saveAsTemplate(),
  openCommits: () => commits.open({ onToast: toast }),
  openAssistants: () => assistants.open({ onToast: toast }),
  openWorkspaces: () => workspaces.open({ onToast: toast, onRenamed: renameWorkspaceChip }),
  // A sync or a join that brought work in: the view runs again.
  openAccount: () => account.open({ onToast: toast, onSynced: () => void refreshView().catch((error) => reportError("refresh after sync", error)) }),
  // Rules and schedules change tasks as they run: the view runs again on closing.
  openRules: () => {
    const teamId = get().activeTeam;
    if (teamId) rules.open(teamId, { onToast: toast, onDone: () => void refreshView() });
  },
  openRepeating: () => repeating.open({ onToast: toast, onDone: () => void Promise.all([refreshView(), refreshPlanning()]).catch(() => undefined) }),
  openImport: () => importPanel.open({ onToast: toast, onDone: () => void Promise.all([refreshView(), refreshPlanning()]).catch(() => undefined) }),
  // What went back redraws itself; the view runs again for membership.
  openRecentChanges: () => recentChanges.open({ onToast: toast, onChanged: () => void Promise.all([refreshView(), refreshPlanning()]).catch(() => undefined) }),
});

// A part of the chrome that is replaced whole when a key it draws changes.
function part(keys: Key[], build: () => HTMLElement, replace: (current: HTMLElement, next: HTMLElement) => void = (c, n) => c.replaceWith(n)) {
  let current = build();
  watch(keys, () => {
    const next = build();
    replace(current, next);
    current = next;
  });
  return current;
}

// Tags are not on the task record: a view that reads them runs again.
const afterTagChange = (): void => {
  const spec = get().spec;
  if (spec && readsTags(spec)) void refreshView();
};

// The detail panel follows the selection, and closes when its task leaves the cache.
function followSelection(viewBody: HTMLElement): void {
  subscribe(["selectedIssue"], () => {
    const id = get().selectedIssue;
    if (id && !detail.isShowing(id)) detail.open(id, { container: viewBody, toast, onChange: afterTagChange });
  });
  subscribe(["issues"], () => {
    const shown = get().selectedIssue;
    if (shown && detail.isShowing(shown) && !issueById(shown)) detail.close();
    else if (shown && !issueById(shown)) markSelected(null);
  });
}

export function createFrame(): Frame {
  let keys: ReturnType<typeof installKeys> | null = null;
  const ctx: AppContext = {
    toast,
    openIssue,
    createIssue: (stateId) => void createIssue(stateId),
    openPalette: () => keys?.openPalette(),
    openUpdates: (onCountChanged) => {
      const workspace = get().workspace;
      if (workspace) updates.open({ workspaceId: workspace.id, onOpenIssue: openIssue, onToast: toast, onCountChanged });
    },
    panels: {
      openProjectPanel: (p) => projectPanel.open(p, { onToast: toast, onChanged: () => void refreshPlanning() }),
      openGoalProjects: goalProjects.open,
      openCommits: () => commits.open({ onToast: toast }),
      openAssistants: () => assistants.open({ onToast: toast }),
      openWorkspaces: (onRenamed) => workspaces.open({ onToast: toast, onRenamed }),
      openAccount: (onSynced) => account.open({ onToast: toast, onSynced }),
      openRules: (teamId) => new Promise<void>((done) => rules.open(teamId, { onToast: toast, onDone: done })),
      openRepeating: () => new Promise<void>((done) => repeating.open({ onToast: toast, onDone: done })),
      openImport: () => new Promise<void>((done) => importPanel.open({ onToast: toast, onDone: done })),
    },
  };
  keys = installKeys(chromeActions());
  // Views draw into the content only: the detail panel is its sibling in the
  // view body, and replacing the body would tear it away mid-edit.
  const content = el("div", { class: "view-content" });
  const viewBody = el("div", { class: "view-body" }, content);
  const topbar = buildTopbar(ctx);
  const header = part(HEADER_KEYS, () => buildHeader(ctx));
  // The search box lives in the filter bar: a new one keeps its caret.
  const filterBar = part(FILTER_KEYS, createFilterBar(), replaceKeepingCaret);
  const sidebar = part(SIDEBAR_KEYS, createSidebar(ctx));
  mountView(content, ctx);
  followSelection(viewBody);
  followCounts();
  const element = el(
    "div",
    { id: "app", class: "app-shell" },
    topbar.element,
    el("div", { class: "app-body" }, sidebar, el("main", { class: "workspace-area" }, el("div", { class: "workspace-top" }, header, filterBar), viewBody)),
  );
  return {
    element,
    refreshView,
    refreshPlanning,
    refreshUnread: () => topbar.refreshUnread(),
    refreshDetail: detail.refresh,
    setPresence: (roster) => topbar.setPresence(roster),
    presenceIsEmpty: () => topbar.presenceIsEmpty(),
    fallBackToFirstTeam,
    onKeyDown: keys.onKeyDown,
    onContextMenu: keys.onContextMenu,
  };
}
