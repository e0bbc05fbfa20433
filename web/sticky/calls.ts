// The commands the note page calls, one wrapper each (the command table's
// test calls every one).
import { call } from "../src/ipc";
import type { Column } from "./page";
import type { CreateIssueArgs, NoteImage, Sticky, StickyBootstrap, UpdateIssueArgs } from "../src/wire";

export interface NoteBootstrap {
  workspace: { id: string };
  teams: { id: string }[];
  activeTeam: string | null;
  states: Column[];
}

type Named = { id: string; name: string };

export const stickyApi = {
  stickyBootstrap: (id: string) => call<StickyBootstrap>("sticky_bootstrap", { id }),
  bootstrap: () => call<NoteBootstrap>("bootstrap"),
  listProjects: (workspaceId: string) => call<Named[]>("list_projects", { workspaceId }),
  // Older answers held the project under `project`.
  createProject: (workspaceId: string | null, name: string) => call<{ project?: Named } & Named>("create_project", { workspaceId, name }),
  getSetting: (key: string) => call<string | null>("get_setting", { key }),
  setSetting: (key: string, value: string) => call<null>("set_setting", { key, value }),
  createIssue: (args: CreateIssueArgs) => call<{ issue: { id: string } }>("create_issue", { args }),
  updateIssue: (args: UpdateIssueArgs) => call<unknown>("update_issue", { args }),
  setIssueProject: (issueId: string, projectId: string | null) => call<unknown>("set_issue_project", { issueId, projectId }),
  deleteIssue: (id: string) => call<null>("delete_issue", { id }),
  existingIssueIds: (ids: string[]) => call<string[]>("existing_issue_ids", { ids }),
  saveSticky: (sticky: Sticky) => call<string>("save_sticky", { sticky }),
  deleteSticky: (id: string) => call<null>("delete_sticky", { id }),
  stickyFocusLost: () => call<null>("sticky_focus_lost"),
  closeStickyWindow: (label: string) => call<null>("close_sticky_window", { label }),
  noteImages: (stickyId: string) => call<NoteImage[]>("note_images", { stickyId }),
  noteImageDataUrl: (id: string) => call<string>("note_image_data_url", { id }),
  attachNoteImage: (stickyId: string, name: string, mime: string, data: string) =>
    call<NoteImage>("attach_note_image", { stickyId, name, mime, data }),
  removeNoteImage: (id: string) => call<null>("remove_note_image", { id }),
};
