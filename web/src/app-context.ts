// What the frame hands down to the screens it builds, once, typed: how to
// speak, open a task, file one and open the panels. Redraws are not in it:
// screens subscribe to the cache keys they draw (store.watch).
import type { Toast } from "./components/toast";
import type { InitiativeSummary, Presence, ProjectSummary } from "./types";

// Panels that later work adds; an absent one hides its entry.
export interface LaterPanels {
  openWorkspaces?(onRenamed: (name: string) => void): void;
  openRepeating?(): Promise<void>;
  openRules?(teamId: string): Promise<void>;
  openImport?(): Promise<void>;
  openCommits?(): void;
  openAssistants?(): void;
  openAccount?(onSynced: () => void): void;
  newSticky?(): void;
  openProjectPanel?(project: ProjectSummary): void;
  openGoalProjects?(goal: InitiativeSummary, projects: ProjectSummary[], onSave: (projectIds: string[]) => Promise<void>): void;
}

export interface AppContext {
  toast: Toast;
  openIssue(issueId: string): void;
  // Files a new task, in the given column when one is given.
  createIssue(stateId: string | null): void;
  openPalette(): void;
  openUpdates(onCountChanged: (count: number) => void): void;
  panels: LaterPanels;
}

// What the boot and the refresh after an outside change ask of the frame.
export interface Frame {
  element: HTMLElement;
  refreshView(): Promise<void>;
  refreshPlanning(): Promise<void>;
  refreshUnread(): Promise<void>;
  refreshDetail(): Promise<void>;
  setPresence(roster: Presence[]): void;
  presenceIsEmpty(): boolean;
  // The active team was deleted elsewhere: switch to the first one.
  fallBackToFirstTeam(): Promise<boolean>;
  onKeyDown(event: KeyboardEvent): void;
  onContextMenu(event: MouseEvent): void;
}
