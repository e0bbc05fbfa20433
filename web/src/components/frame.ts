// The frame of the main window: a top bar naming the workspace and team, and
// the workspace area where the view is drawn.
import { el, render } from "../dom";
import { icon } from "../icons";
import { installKeys } from "../keyboard";
import type { Screens } from "../screens";
import { get, term } from "../store";
import { refreshView } from "../views/view";

export function createFrame(): Screens {
  const title = el("div", { class: "topbar-title" });
  const area = el("main", { class: "workspace-area", "aria-live": "off" });
  const redrawChrome = () => {
    const { workspace, teams, activeTeam } = get();
    const team = teams.find((t) => t.id === activeTeam);
    render(
      title,
      el("span", { class: "topbar-mark", html: icon("board") }),
      el("span", { class: "topbar-workspace", text: workspace?.name ?? "Wenlo" }),
      team ? el("span", { class: "topbar-team", title: term("team"), text: team.name }) : null,
    );
  };
  const screens: Screens = {
    buildShell: () => el("div", { id: "app", class: "app-shell" }, el("header", { class: "topbar" }, title), area),
    refreshView: () => refreshView(area),
    redrawChrome,
  };
  installKeys(screens);
  return screens;
}
