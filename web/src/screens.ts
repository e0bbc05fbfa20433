// What the boot and the refresh ask of the screens. The frame supplies the
// required parts; screens that come later (sidebar, planning, detail panel,
// presence, keyboard) fill in the optional ones.
import type { Presence } from "./types";

export interface Screens {
  buildShell(): HTMLElement;
  refreshView(): Promise<void>;
  // Data refreshes leave the filter bar alone: the search box lives there.
  redrawChrome(withFilterBar?: boolean): void;
  refreshPlanning?(): Promise<void>;
  redrawSidebar?(): void;
  refreshUnread?(): Promise<void>;
  refreshDetail?(): Promise<void>;
  setPresence?(roster: Presence[]): void;
  presenceIsEmpty?(): boolean;
  // The active team was deleted elsewhere: switch to the first one.
  fallBackToFirstTeam?(): Promise<boolean>;
  onKeyDown?(event: KeyboardEvent): void;
  onContextMenu?(event: MouseEvent): void;
}
