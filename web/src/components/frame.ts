// The frame of the main window: the top bar, and a body holding the sidebar
// and the workspace area (view header, filter bar, view body). Built once;
// the header, filter bar and sidebar are replaced whole by the redraws.
import { bindChrome, type Chrome } from "../chrome";
import { el } from "../dom";
import { refreshPlanning } from "../planning";
import { fallBackToFirstTeam } from "../planning-actions";
import type { Screens } from "../screens";
import { createFilterBar, replaceKeepingCaret } from "../views/filter-bar";
import { buildHeader } from "../views/header";
import { refreshView } from "../views/navigation";
import { drawView } from "../views/view";
import { createSidebar } from "./sidebar";
import { toast } from "./toast";
import { buildTopbar } from "./topbar";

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

  return {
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
  };
}
