// The frame of the main window: the top bar, and a body holding the sidebar
// and the workspace area (view header, filter bar, view body). Built once;
// the header, filter bar and sidebar are replaced whole by the redraws.
import type { Actions } from "../actions";
import { newFromTemplate, newSticky, newTask, openTask, saveAsTemplate, setTaskHooks, taskFromNote } from "../actions/tasks";
import { bindChrome, chrome as boundChrome, handlers, type Chrome } from "../chrome";
import { $, el } from "../dom";
import { installKeys } from "../keyboard";
import * as detail from "../panels/task-detail";
import { refreshPlanning } from "../planning";
import * as recentChanges from "../panels/recent-changes";
import * as updates from "../panels/updates";
import { fallBackToFirstTeam, newGoal, newProject, saveView, switchTeam } from "../planning-actions";
import type { Screens } from "../screens";
import { get } from "../store";
import { createFilterBar, replaceKeepingCaret } from "../views/filter-bar";
import { buildHeader } from "../views/header";
import { refreshView, setLayout, showTriage } from "../views/navigation";
import { drawView } from "../views/view";
import { switchVocabulary, toggleAutoSwitch, toggleDensity } from "./settings-menu";
import { createSidebar } from "./sidebar";
import { toast } from "./toast";
import { buildTopbar, cycleTheme, setTheme } from "./topbar";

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
  newTask: () => void newTask(),
  openTask,
  newSticky: () => void newSticky(),
  taskFromNote: () => void taskFromNote(),
  newFromTemplate: () => void newFromTemplate(),
  saveAsTemplate: () => void saveAsTemplate(),
  openRecentChanges: () =>
    recentChanges.open({
      onToast: toast,
      // Something went back: the view and the sidebar's counts are out of date.
      onChanged: () =>
        void refreshView()
          .then(() => boundChrome().redrawSidebar())
          .catch(() => undefined),
    }),
});

export function createFrame(): Screens {
  const buildFilterBar = createFilterBar();
  const buildSidebar = createSidebar();
  // Views draw into the content only: the detail panel is its sibling in the
  // view body, and replacing the body would tear it away mid-edit.
  const content = el("div", { class: "view-content" });
  const viewBody = el("div", { class: "view-body" }, content);
  let header: HTMLElement = el("header", { class: "view-header" });
  let filterBar: HTMLElement = el("div", { class: "filter-bar" });
  let sidebar: HTMLElement = el("aside", { class: "sidebar" });
  let topbar: ReturnType<typeof buildTopbar> | null = null;

  const replaceFilterBar = () => {
    const next = buildFilterBar();
    replaceKeepingCaret(filterBar, next);
    filterBar = next;
  };
  const redrawSidebar = () => {
    const next = buildSidebar();
    sidebar.replaceWith(next);
    sidebar = next;
  };
  const chrome: Chrome = {
    redrawChrome: (withFilterBar = true) => {
      const next = buildHeader();
      header.replaceWith(next);
      header = next;
      if (withFilterBar) replaceFilterBar();
      redrawSidebar();
    },
    replaceFilterBar,
    redrawSidebar,
    drawView: () => drawView(content),
    toast,
  };
  bindChrome(chrome);
  setTaskHooks({ rerunView: refreshView, redrawChrome: () => chrome.redrawChrome(false), toast });
  // The task panel opens beside the view content, in the view body.
  const showDetail = (issueId: string) =>
    detail.open(issueId, { container: viewBody, onChange: () => void refreshView().then(() => chrome.redrawChrome(false)), toast });
  setTaskHooks({ showDetail, hideDetail: (issueId) => detail.isShowing(issueId) && detail.close() });
  handlers.onCreateIssue = (stateId) => void newTask({ stateId });
  handlers.onOpenIssue = openTask;
  handlers.openUpdates = (onCountChanged) => {
    const workspace = get().workspace;
    if (workspace) updates.open({ workspaceId: workspace.id, onOpenIssue: openTask, onToast: toast, onCountChanged });
  };

  const screens: Screens = {
    buildShell: () => {
      topbar = buildTopbar();
      header = buildHeader();
      filterBar = buildFilterBar();
      sidebar = buildSidebar();
      return el(
        "div",
        { id: "app", class: "app-shell" },
        topbar.element,
        el("div", { class: "app-body" }, sidebar, el("main", { class: "workspace-area" }, header, filterBar, viewBody)),
      );
    },
    refreshView,
    redrawChrome: (withFilterBar = true) => chrome.redrawChrome(withFilterBar),
    refreshPlanning,
    redrawSidebar,
    refreshUnread: () => topbar?.refreshUnread() ?? Promise.resolve(),
    setPresence: (roster) => topbar?.setPresence(roster),
    presenceIsEmpty: () => topbar?.presenceIsEmpty() ?? true,
    fallBackToFirstTeam,
    refreshDetail: detail.refresh,
  };
  const keys = installKeys(screens, chromeActions());
  // The top bar's search button opens the same palette as the key.
  handlers.openPalette = keys.openPalette;
  return screens;
}
