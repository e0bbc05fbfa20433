// The redraws of the main window's chrome, as the frame built them. The
// navigation and the sidebar's actions redraw through these; the window has
// one frame, bound once at start.
import { toast as showToast, type Toast } from "./components/toast";
import type { GoalSummary, ProjectSummary } from "./types";

export interface Chrome {
  // Header, filter bar (unless told not to), then the sidebar.
  redrawChrome(withFilterBar?: boolean): void;
  // A fresh filter bar that keeps the caret of its search box.
  replaceFilterBar(): void;
  redrawSidebar(): void;
  // The current layout draws the cached groups into the view content.
  drawView(): void;
  toast: Toast;
}

const detached: Chrome = {
  redrawChrome: () => undefined,
  replaceFilterBar: () => undefined,
  redrawSidebar: () => undefined,
  drawView: () => undefined,
  toast: showToast,
};

let bound: Chrome = detached;

export function bindChrome(chrome: Chrome): void {
  bound = chrome;
}

export const chrome = (): Chrome => bound;

// Handlers that screens built elsewhere fill in (a new task, the palette, the
// panels behind the top bar and the settings menu). Absent ones hide their entry.
export interface ChromeHandlers {
  onCreateIssue?(stateId: string | null): void;
  onOpenIssue?(issueId: string): void;
  openPalette?(): void;
  openUpdates?(onCountChanged: (count: number) => void): void;
  openWorkspaces?(onRenamed: (name: string) => void): void;
  openRepeating?(): Promise<void>;
  openRules?(teamId: string): Promise<void>;
  openImport?(): Promise<void>;
  openCommits?(): void;
  openAssistants?(): void;
  openAccount?(onSynced: () => void): void;
  newSticky?(): void;
  openProjectPanel?(project: ProjectSummary, onChanged: () => Promise<void>): void;
  openGoalProjects?(goal: GoalSummary, projects: ProjectSummary[], onSave: (projectIds: string[]) => Promise<void>): void;
}

export const handlers: ChromeHandlers = {};
