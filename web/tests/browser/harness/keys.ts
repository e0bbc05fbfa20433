// Installs the main window's keys on a booted page with hooks that write
// down what they were asked to do, over a cache of this page's own, so that
// browser tests can drive the keyboard, the palette and the card menu.
import type { Actions } from "../../../src/actions";
import * as ask from "../../../src/components/ask";
import { api } from "../../../src/ipc";
import { installKeys } from "../../../src/keyboard";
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
  "toggleDensity", "openIssue",
] as const;

async function setUp({ searchBox = false, role = "owner" as Role } = {}): Promise<void> {
  hydrate(await api.bootstrap());
  patch({ currentUserRole: role });
  const actions: Partial<Actions> = Object.fromEntries(HOOKS.map((name) => [name, record(name)]));
  actions.createIssue = () => {
    record("createIssue")();
    void ask.askText("New task", { label: "Called", placeholder: "What needs doing?", confirm: "Add it" });
  };
  if (searchBox) {
    const box = document.createElement("input");
    box.type = "search";
    box.className = "field-input keys-search";
    document.querySelector(".topbar")?.append(box);
    actions.focusSearch = () => (box.focus(), true);
  }
  const keys = installKeys(actions);
  document.addEventListener("keydown", keys.onKeyDown);
  document.addEventListener("contextmenu", keys.onContextMenu);
}

Object.assign(window, { keysKit: { setUp, ran, ...ask } });
