// The commands the layouts beside the board, the project's panels and the
// commits panel call, one wrapper each (the command table's test calls every one).
import { call } from "./ipc";
import type { ReferencedCommit } from "./panels/commit-words";
import type { AiClient } from "./panels/assistant-words";
import type { ImportPreview } from "./panels/import-words";
import type { ProjectSummary } from "./types";
import type { ApplyImportArgs, CreateRecurrenceArgs } from "./wire";

export interface Relation {
  from: string;
  to: string;
  kind: string;
}

export interface FolderReadme {
  name?: string | null;
  text?: string | null;
  problem?: string | null;
}

export interface Observation {
  issueId: string;
  finding: string;
  branch?: string | null;
  days?: number | null;
  commits?: number | null;
}

export interface MilestoneSummary {
  id: string;
  name: string;
  targetDate?: string | null;
  rollup: { done: number; total: number };
}

export interface ClientChange {
  said: string;
  restart?: string | null;
}

export interface RuleRecord {
  id: string;
  name: string;
  enabled: boolean;
  when: { kind: string; [key: string]: unknown };
  conditions: { kind: string; [key: string]: unknown }[];
  then: { kind: string; [key: string]: unknown }[];
}

export interface RecurrenceRecord {
  id: string;
  templateId: string;
  cadence: string;
  interval: number;
  nextRunAt?: string | null;
  enabled: boolean;
}

export const layoutApi = {
  issueRelations: (ids: string[]) => call<Relation[]>("issue_relations", { ids }),
  insights: <T>(teamId: string) => call<T>("insights", { teamId }),
  folderReadme: (path: string) => call<FolderReadme>("folder_readme", { path }),
  projectObservations: (projectId: string, workspaceId: string) => call<Observation[]>("project_observations", { projectId, workspaceId }),
  setProjectDescription: (id: string, text: string) => call<ProjectSummary | null>("set_project_description", { id, text }),
  projectFolder: (projectId: string) => call<string | null>("project_folder", { projectId }),
  setProjectStatus: (id: string, status: string) => call<unknown>("set_project_status", { id, status }),
  pickRepository: () => call<string | null>("pick_repository"),
  setProjectFolder: (projectId: string, path: string | null) => call<unknown>("set_project_folder", { projectId, path }),
  archiveProject: (id: string, archived: boolean) => call<unknown>("archive_project", { id, archived }),
  deleteProject: (id: string) => call<null>("delete_project", { id }),
  listMilestones: (projectId: string) => call<MilestoneSummary[]>("list_milestones", { projectId }),
  createMilestone: (projectId: string, name: string, targetDate: string | null) => call<unknown>("create_milestone", { projectId, name, targetDate }),
  deleteMilestone: (id: string) => call<null>("delete_milestone", { id }),
  listAutomations: (teamId: string) => call<RuleRecord[]>("list_automations", { teamId }),
  setAutomationEnabled: (id: string, enabled: boolean) => call<unknown>("set_automation_enabled", { id, enabled }),
  deleteAutomation: (id: string) => call<null>("delete_automation", { id }),
  createAutomation: (args: Omit<RuleRecord, "id" | "enabled"> & { teamId: string }) => call<unknown>("create_automation", { args }),
  listRecurrences: (workspaceId: string) => call<RecurrenceRecord[]>("list_recurrences", { workspaceId }),
  setRecurrenceEnabled: (id: string, enabled: boolean) => call<unknown>("set_recurrence_enabled", { id, enabled }),
  deleteRecurrence: (id: string) => call<null>("delete_recurrence", { id }),
  createRecurrence: (args: CreateRecurrenceArgs) => call<unknown>("create_recurrence", { args }),
  readImport: (text: string) => call<ImportPreview>("read_import", { text }),
  applyImport: (args: ApplyImportArgs) => call<number>("apply_import", { args }),
  aiClients: () => call<AiClient[]>("ai_clients"),
  connectClient: (id: string) => call<ClientChange>("connect_client", { id }),
  disconnectClient: (id: string) => call<ClientChange>("disconnect_client", { id }),
  habitOptions: () => call<{ id: string; label: string; explanation: string }[]>("habit_options"),
  setHabits: (id: string, habits: string[]) => call<ClientChange>("set_habits", { id, habits }),
  mcpSnippets: () => call<Record<string, string>>("mcp_snippets"),
  repositoryCommits: (path: string, workspaceId: string, limit: number) => call<ReferencedCommit[]>("repository_commits", { path, workspaceId, limit }),
};
