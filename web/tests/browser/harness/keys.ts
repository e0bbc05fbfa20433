// Installs the main window's keys on a booted page with hooks that write
// down what they were asked to do, over a cache of this page's own, so that
// browser tests can drive the keyboard, the palette and the card menu.
import type { Actions } from "../../../src/actions";
import { setTaskHooks } from "../../../src/actions/tasks";
import * as ask from "../../../src/components/ask";
import { api } from "../../../src/ipc";
import { installKeys } from "../../../src/keyboard";
import type { Screens } from "../../../src/screens";
import { hydrate, patch } from "../../../src/store";
import type { Role } from "../../../src/types";

const ran: string[] = [];
const record =
  (name: string) =>
  (...args: unknown[]) => {
    ran.push([name, ...args].join(" "));
  };

const HOOKS = [
  "setLayout", "cycleTheme", "setTheme", "toggleAutoPriority", "toggleAutoTag", "openRecentChanges", "newSticky", "showTriage",
  "switchTeam", "taskFromNote", "openAssistants", "openCommits", "saveView", "newProject", "newFromTemplate", "saveAsTemplate",
  "newGoal", "openColumnEditor", "openRepeating", "openImport", "openRules", "openWorkspaces", "openAccount", "setVocabulary",
  "toggleDensity", "openTask",
] as const;

async function setUp({ searchBox = false, role = "owner" as Role } = {}): Promise<void> {
  hydrate(await api.bootstrap());
  patch({ currentUserRole: role });
  const actions: Partial<Actions> = Object.fromEntries(HOOKS.map((name) => [name, record(name)]));
  actions.newTask = () => {
    record("newTask")();
    void ask.askText("New task", { label: "Called", placeholder: "What needs doing?", confirm: "Add it" });
  };
  if (searchBox) {
    const box = document.createElement("input");
    box.type = "search";
    box.className = "field-input keys-search";
    document.querySelector(".topbar")?.append(box);
    actions.focusSearch = () => (box.focus(), true);
  }
  const screens: Screens = {
    buildShell: () => document.createElement("div"),
    refreshView: async () => record("refreshView")(),
    redrawChrome: record("redrawChrome"),
  };
  // The card menu's delete is the window's one delete flow; it reports here.
  setTaskHooks({ rerunView: screens.refreshView, redrawChrome: () => screens.redrawChrome() });
  installKeys(screens, actions);
  document.addEventListener("keydown", screens.onKeyDown!);
  document.addEventListener("contextmenu", screens.onContextMenu!);
}

Object.assign(window, { keysKit: { setUp, ran, ...ask } });
