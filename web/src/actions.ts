// What the main window can do from the keyboard, the palette and the card
// menu, written once as a table. Each row calls a named hook; the frame
// supplies the hooks, and a row whose hook is missing is simply not offered.
import { canDelete } from "./actions/tasks";
import { api } from "./ipc";
import { isMacPlatform, keyText, type Shortcut } from "./shortcuts";
import { get, issueById, patch, term } from "./store";
import { THEMES, type Theme } from "./theme";
import type { Issue, SearchHit } from "./types";

export interface Actions {
  createIssue?(): void;
  // False when no search box is on screen.
  focusSearch?(): boolean;
  setLayout?(layout: string): void;
  cycleTheme?(): void;
  setTheme?(theme: Theme): void;
  toggleAutoPriority?(): void;
  toggleAutoTag?(): void;
  openRecentChanges?(): void;
  newSticky?(): void;
  showTriage?(): void;
  switchTeam?(teamId: string): void;
  taskFromNote?(): void;
  openAssistants?(): void;
  openCommits?(): void;
  saveView?(): void;
  newProject?(): void;
  newFromTemplate?(): void;
  saveAsTemplate?(): void;
  newGoal?(): void;
  openColumnEditor?(): void;
  openRepeating?(): void;
  openImport?(): void;
  openRules?(): void;
  openWorkspaces?(): void;
  openAccount?(): void;
  setVocabulary?(vocabulary: "plain" | "standard"): void;
  toggleDensity?(): void;
  // The card menu and the palette always have these (see defaultActions).
  openIssue(issueId: string): void;
  canDelete(issue: Issue): boolean;
  deepSearch(query: string): Promise<SearchHit[]>;
}

// The keyboard's own overlays, added to the frame's hooks.
export interface Hooks extends Actions {
  openPalette(): void;
  toggleShortcuts(): void;
}

// Until the detail panel is wired, opening a task marks it as the selected one.
export function defaultActions(): Actions {
  return {
    openIssue: (issueId) => {
      if (issueById(issueId)) patch({ selectedIssue: issueId });
    },
    canDelete,
    deepSearch: async (query) => {
      const workspace = get().workspace;
      return workspace ? api.search(workspace.id, query, 20) : [];
    },
  };
}

export interface PaletteEntry {
  id: string;
  group: string;
  label: string;
  icon: string;
  hint?: string;
  // Needs a folder, a file picker or a floating window.
  desktop?: boolean;
  run(): void;
}

interface Row {
  id: string;
  section: string;
  title: () => string;
  icon: string;
  hint?: (mac: boolean) => string;
  // The single key and how the help sheet lists it.
  shortcut?: { key: string; section: string; title: string };
  inPalette?: boolean;
  desktop?: boolean;
  needs: keyof Hooks;
  run(hooks: Hooks): void;
}

const task = () => term("issue", { lower: true });
const onOff = (name: string, on: boolean) => `Turn ${name} ${on ? "off" : "on"}`;
const fixed = (text: string) => () => text;

const LAYOUTS = ["board", "list", "table", "timeline", "calendar", "graph", "insights"] as const;
const LAYOUT_KEYS: Partial<Record<(typeof LAYOUTS)[number], string>> = { board: "b", list: "l" };
const capital = (word: string) => word[0]!.toUpperCase() + word.slice(1);
const THEME_ICONS: Partial<Record<Theme, string>> = { dark: "moon", paper: "paper" };

function layoutRows(): Row[] {
  return LAYOUTS.map((layout) => {
    const key = LAYOUT_KEYS[layout];
    return {
      id: `layout-${layout}`,
      section: "Go to",
      title: fixed(`${capital(layout)} view`),
      icon: layout,
      shortcut: key ? { key, section: "Views", title: capital(layout) } : undefined,
      needs: "setLayout",
      run: (h) => h.setLayout!(layout),
    };
  });
}

function themeRows(): Row[] {
  return THEMES.map((theme) => ({
    id: `theme-${theme}`,
    section: "Theme",
    title: fixed(`Theme: ${theme}`),
    icon: THEME_ICONS[theme] ?? "sun",
    needs: "setTheme",
    run: (h) => h.setTheme!(theme),
  }));
}

function teamRows(): Row[] {
  const { teams, activeTeam } = get();
  return teams
    .filter((team) => team.id !== activeTeam)
    .map((team) => ({
      id: `team-${team.id}`,
      section: "Go to",
      title: () => `${term("team")}: ${team.name}`,
      icon: "team",
      needs: "switchTeam",
      run: (h) => h.switchTeam!(team.id),
    }));
}

// The whole map, in palette order; the shortcuts come out in the order of the
// help sheet (c, /, b, l, t, ?).
function rows(): Row[] {
  const { autoPriority, autoTag } = get();
  return [
    { id: "new-task", section: "Actions", title: () => `New ${task()}`, icon: "plus", shortcut: { key: "c", section: "Work", title: "New task" }, needs: "createIssue", run: (h) => h.createIssue!() },
    {
      id: "search",
      section: "Work",
      title: fixed("Search"),
      icon: "search",
      shortcut: { key: "/", section: "Work", title: "Search" },
      inPalette: false,
      needs: "openPalette",
      run: (h) => {
        if (!h.focusSearch?.()) h.openPalette();
      },
    },
    ...layoutRows(),
    { id: "next-theme", section: "Views", title: fixed("Next theme"), icon: "sun", shortcut: { key: "t", section: "Views", title: "Next theme" }, inPalette: false, needs: "cycleTheme", run: (h) => h.cycleTheme!() },
    ...themeRows(),
    { id: "shortcuts", section: "Actions", title: fixed("Keyboard shortcuts"), icon: "settings", shortcut: { key: "?", section: "Help", title: "This list" }, needs: "toggleShortcuts", run: (h) => h.toggleShortcuts() },
    { id: "auto-priority", section: "Actions", title: fixed(onOff("auto priority", autoPriority)), icon: "target", hint: fixed("Guess how urgent new work is from what it says"), needs: "toggleAutoPriority", run: (h) => h.toggleAutoPriority!() },
    { id: "auto-tag", section: "Actions", title: fixed(onOff("auto tag", autoTag)), icon: "tag", hint: fixed("Guess Bug, Optimization, Implementation or Improvement"), needs: "toggleAutoTag", run: (h) => h.toggleAutoTag!() },
    { id: "recent-changes", section: "Actions", title: fixed("What changed lately"), icon: "cycle", needs: "openRecentChanges", run: (h) => h.openRecentChanges!() },
    { id: "new-sticky", section: "Actions", title: fixed("New sticky note"), icon: "sticky", hint: (mac) => keyText({ keys: "Mod+Shift+F" }, mac), desktop: true, needs: "newSticky", run: (h) => h.newSticky!() },
    { id: "triage", section: "Go to", title: () => term("triage"), icon: "inbox", hint: fixed("Unowned and unscheduled"), needs: "showTriage", run: (h) => h.showTriage!() },
    ...teamRows(),
    { id: "task-from-note", section: "Actions", title: fixed("Task from a Pellam note"), icon: "sticky", hint: fixed("Its title and text, with the note attached"), desktop: true, needs: "taskFromNote", run: (h) => h.taskFromNote!() },
    { id: "assistants", section: "Actions", title: fixed("Connect an assistant"), icon: "sparkle", hint: fixed("Claude, Codex, Gemini — read and file work"), needs: "openAssistants", run: (h) => h.openAssistants!() },
    { id: "commits", section: "Actions", title: fixed("Commits"), icon: "graph", hint: fixed("What has been done about the work"), desktop: true, needs: "openCommits", run: (h) => h.openCommits!() },
    { id: "save-view", section: "Actions", title: fixed("Save these filters as a view"), icon: "filter", needs: "saveView", run: (h) => h.saveView!() },
    { id: "new-project", section: "Actions", title: () => `New ${term("project", { lower: true })}`, icon: "project", needs: "newProject", run: (h) => h.newProject!() },
    { id: "from-template", section: "Actions", title: () => `New ${task()} from a template`, icon: "template", needs: "newFromTemplate", run: (h) => h.newFromTemplate!() },
    { id: "save-template", section: "Actions", title: fixed("Save this task as a template"), icon: "template", needs: "saveAsTemplate", run: (h) => h.saveAsTemplate!() },
    { id: "new-goal", section: "Actions", title: () => `New ${term("initiative", { lower: true })}`, icon: "target", needs: "newGoal", run: (h) => h.newGoal!() },
    { id: "columns", section: "Actions", title: fixed("Edit columns"), icon: "board", needs: "openColumnEditor", run: (h) => h.openColumnEditor!() },
    { id: "repeating", section: "Actions", title: fixed("Repeating work"), icon: "cycle", hint: fixed("File something on a schedule"), needs: "openRepeating", run: (h) => h.openRepeating!() },
    { id: "import", section: "Actions", title: fixed("Bring work in from another tool"), icon: "archive", hint: fixed("Linear, Jira, Asana, Plane"), needs: "openImport", run: (h) => h.openImport!() },
    { id: "rules", section: "Settings", title: fixed("Rules"), icon: "sparkle", hint: fixed("Do the small things automatically"), needs: "openRules", run: (h) => h.openRules!() },
    { id: "workspaces", section: "Settings", title: fixed("Workspaces"), icon: "team", hint: fixed("Switch, rename, make another"), needs: "openWorkspaces", run: (h) => h.openWorkspaces!() },
    { id: "account", section: "Settings", title: fixed("Account and sync"), icon: "settings", hint: fixed("Sign in, share a workspace"), needs: "openAccount", run: (h) => h.openAccount!() },
    { id: "words-standard", section: "Settings", title: fixed("Use standard project management words"), icon: "settings", hint: fixed("Issue, Sprint, Story points"), needs: "setVocabulary", run: (h) => h.setVocabulary!("standard") },
    { id: "words-plain", section: "Settings", title: fixed("Use plain words"), icon: "sparkle", hint: fixed("Task, Cycle, Effort"), needs: "setVocabulary", run: (h) => h.setVocabulary!("plain") },
    { id: "density", section: "Settings", title: fixed("Toggle compact rows"), icon: "list", needs: "toggleDensity", run: (h) => h.toggleDensity!() },
  ];
}

const offered = (row: Row, hooks: Hooks) => typeof hooks[row.needs] === "function";

// The single-key shortcuts, for the handler and the help sheet.
export function shortcutList(hooks: Hooks): Shortcut[] {
  return rows().flatMap((row) =>
    row.shortcut ? [{ key: row.shortcut.key, group: row.shortcut.section, label: row.shortcut.title, run: () => (offered(row, hooks) ? row.run(hooks) : undefined) }] : [],
  );
}

// The palette's entries, read from the cache at the moment it opens.
export function paletteEntries(hooks: Hooks): PaletteEntry[] {
  const mac = isMacPlatform(get().platform);
  return rows()
    .filter((row) => row.inPalette !== false && offered(row, hooks))
    .map((row) => ({
      id: row.id,
      group: row.section,
      label: row.title(),
      icon: row.icon,
      hint: row.hint?.(mac) ?? (row.shortcut ? keyText(row.shortcut, mac) : undefined),
      desktop: row.desktop,
      run: () => row.run(hooks),
    }));
}
