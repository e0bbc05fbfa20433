// The one doorway to the native side. Every command goes through `call`;
// screens use the thin named wrappers of `api` so that a call site reads as
// intent. Arguments and answers are never written to the console or the log:
// passwords and tokens travel through here.
import type { Handler, ShellBridge } from "./shell/bridge-core";
import type {
  Attachment,
  AttachmentKind,
  Bootstrap,
  BranchLink,
  ColumnPatch,
  Comment,
  CreatedIssue,
  Cycle,
  CycleCompletion,
  CycleSummary,
  InitiativeSummary,
  Issue,
  IssueDetail,
  IssueTime,
  Label,
  Milestone,
  NewColumn,
  NoteAttachment,
  User,
  Presence,
  ProjectSummary,
  SavedView,
  SearchHit,
  Team,
  Template,
  Term,
  ViewGroup,
  ViewSpec,
  WorkflowState,
} from "./types";
import type { ChangeSession, Inbox } from "./types";
import type { CommandErrorCode, CreateCycleArgs, CreateIssueArgs, IssueTemplate, MoveIssueArgs, UpdateIssueArgs } from "./wire";

// The argument records the commands read under `args`, by the data model's names.
export type { CreateIssueArgs, MoveIssueArgs, UpdateIssueArgs } from "./wire";

declare global {
  interface Window {
    __WENLO_SHELL__?: ShellBridge;
  }
}

// The codes are the command error's own words, so a misspelt one fails the type check.
const USER_ERRORS: ReadonlySet<string> = new Set<CommandErrorCode>(["invalid", "forbidden", "conflict"]);
const MISSING: CommandErrorCode = "not-found";

export class WenloError extends Error {
  readonly code: string;
  constructor(code: string, message: string) {
    super(message);
    this.name = "WenloError";
    this.code = code;
  }
  // The thing acted on is gone: worth a quiet refresh.
  get isMissing(): boolean {
    return this.code === MISSING;
  }
  // The domain refused what the user did: its message is shown unchanged.
  get isUserError(): boolean {
    return USER_ERRORS.has(this.code);
  }
}

// A command's error record keeps its code and message; anything else (the
// bridge failing, a cancelled or panicked command, the shell's own sentence)
// is "internal".
export function toWenloError(rejected: unknown): WenloError {
  if (rejected instanceof WenloError) return rejected;
  if (rejected !== null && typeof rejected === "object" && "code" in rejected) {
    const record = rejected as { code: unknown; message?: unknown };
    return new WenloError(String(record.code), String(record.message ?? ""));
  }
  if (rejected !== null && typeof rejected === "object" && "message" in rejected) {
    return new WenloError("internal", String((rejected as { message: unknown }).message));
  }
  return new WenloError("internal", String(rejected));
}

// The desktop programs inject the bridge before any page script runs. The
// pages are never built for a plain browser, so there is no web mode.
export const isDesktop = (): boolean => typeof window !== "undefined" && window.__WENLO_SHELL__ !== undefined;
export const isWeb = false;
export const requiresAccount = false;

let backend: ShellBridge | null = null;

function shell(): ShellBridge {
  if (backend) return backend;
  const found = typeof window !== "undefined" ? window.__WENLO_SHELL__ : undefined;
  if (!found) throw new WenloError("internal", "Wenlo's shell is not there.");
  return (backend = found);
}

export async function call<T = unknown>(command: string, args: Record<string, unknown> = {}): Promise<T> {
  try {
    return (await shell().invoke(command, args)) as T;
  } catch (rejected) {
    throw toWenloError(rejected);
  }
}

export async function listen(event: string, handler: Handler): Promise<() => void> {
  return shell().listen(event, handler);
}

// The one event a page sends: it changed the store behind the other windows' backs.
export async function announceStoreChange(): Promise<void> {
  await shell().emit("store-changed", {});
}

export function windowLabel(): string {
  return shell().currentWindow().label;
}

const MAX_REPORT = 4000;

// Reporting an error never raises another.
export function reportError(context: string, error: unknown): void {
  try {
    console.error(`[${context}]`, error);
    const stack = error instanceof Error && error.stack ? error.stack : "";
    const message = (stack || (error instanceof Error ? `${error.name}: ${error.message}` : String(error))).slice(0, MAX_REPORT);
    void call("log_js_error", { context, message }).catch(() => undefined);
  } catch {
    // nothing left to tell
  }
}

// One wrapper per command, named for its intent.
export const api = {
  bootstrap: () => call<Bootstrap>("bootstrap"),
  getSetting: (key: string) => call<string | null>("get_setting", { key }),
  setSetting: (key: string, value: string) => call<null>("set_setting", { key, value }),
  listTeams: (workspaceId: string) => call<Team[]>("list_teams", { workspaceId }),
  listIssues: (teamId: string) => call<Issue[]>("list_issues", { teamId }),
  listWorkflowStates: (teamId: string) => call<WorkflowState[]>("list_workflow_states", { teamId }),
  workspaceLabels: (workspaceId: string) =>
    call<{ labels?: Label[]; issueLabels?: Record<string, string[]> } | null>("workspace_labels", { workspaceId }),
  workspacePeople: (workspaceId: string) => call<User[]>("workspace_people", { workspaceId }),
  runView: (workspaceId: string, teamId: string, spec: ViewSpec) =>
    call<ViewGroup[]>("run_view", { workspaceId, teamId, spec }),
  whoIsHere: () => call<Presence[]>("who_is_here"),
  unreadUpdates: (workspaceId: string) => call<number>("unread_updates", { workspaceId }),
  listUpdates: (workspaceId: string, unreadOnly: boolean) => call<Inbox>("list_updates", { workspaceId, unreadOnly }),
  markUpdateRead: (id: string) => call<null>("mark_update_read", { id }),
  markAllUpdatesRead: (workspaceId: string) => call<number>("mark_all_updates_read", { workspaceId }),
  // Recent changes, in batches that can be put back.
  recentSessions: (workspaceId: string) => call<ChangeSession[]>("recent_sessions", { workspaceId }),
  undoChanges: (ids: string[]) => call<number>("undo_changes", { ids }),
  // Tasks, templates and columns, as the board and the task actions use them.
  createIssue: (args: CreateIssueArgs) => call<CreatedIssue>("create_issue", { args }),
  moveIssue: (args: MoveIssueArgs) => call<Issue>("move_issue", { args }),
  deleteIssue: (id: string) => call<null>("delete_issue", { id }),
  setIssueProject: (issueId: string, projectId: string | null) => call<Issue>("set_issue_project", { issueId, projectId }),
  setIssueCycle: (issueId: string, cycleId: string | null) => call<Issue>("set_issue_cycle", { issueId, cycleId }),
  listTemplates: (workspaceId: string) => call<Template[]>("list_templates", { workspaceId }),
  createTemplate: (workspaceId: string, teamId: string | null, name: string, payload: IssueTemplate) =>
    call<Template>("create_template", { workspaceId, teamId, name, payload }),
  deleteTemplate: (id: string) => call<null>("delete_template", { id }),
  createIssueFromTemplate: (templateId: string, teamId: string) => call<Issue>("create_issue_from_template", { templateId, teamId }),
  pickNote: () => call<string | null>("pick_note"),
  taskFromNote: (workspaceId: string, teamId: string, path: string) => call<Issue>("task_from_note", { workspaceId, teamId, path }),
  newSticky: () => call<unknown>("new_sticky"),
  createWorkflowState: (args: NewColumn) => call<WorkflowState>("create_workflow_state", { args }),
  updateWorkflowState: (args: ColumnPatch) => call<WorkflowState>("update_workflow_state", { args }),
  deleteWorkflowState: (id: string, moveTo: string | null) => call<null>("delete_workflow_state", { id, moveTo }),
  setVocabulary: (vocabulary: string) => call<Term[]>("set_vocabulary", { vocabulary }),
  // Planning: cycles, saved views, projects, goals and teams.
  activeCycle: (teamId: string) => call<CycleSummary | null>("active_cycle", { teamId }),
  listCycles: (teamId: string) => call<Cycle[]>("list_cycles", { teamId }),
  createCycle: (args: CreateCycleArgs) =>
    call<Cycle>("create_cycle", { args }),
  completeCycle: (id: string) => call<CycleCompletion>("complete_cycle", { id }),
  listViews: (workspaceId: string) => call<SavedView[]>("list_views", { workspaceId }),
  createView: (workspaceId: string, teamId: string | null, name: string, spec: ViewSpec) =>
    call<SavedView>("create_view", { workspaceId, teamId, name, spec }),
  updateView: (id: string, name: string | null, spec: ViewSpec | null) => call<SavedView>("update_view", { id, name, spec }),
  deleteView: (id: string) => call<null>("delete_view", { id }),
  listProjects: (workspaceId: string) => call<ProjectSummary[]>("list_projects", { workspaceId }),
  archivedProjects: (workspaceId: string) => call<ProjectSummary[]>("archived_projects", { workspaceId }),
  createProject: (workspaceId: string, name: string) => call<ProjectSummary>("create_project", { workspaceId, name }),
  renameProject: (id: string, name: string) => call<ProjectSummary>("rename_project", { id, name }),
  listInitiatives: (workspaceId: string) => call<InitiativeSummary[]>("list_initiatives", { workspaceId }),
  createInitiative: (workspaceId: string, name: string) => call<InitiativeSummary>("create_initiative", { workspaceId, name }),
  renameInitiative: (id: string, name: string) => call<InitiativeSummary>("rename_initiative", { id, name }),
  setInitiativeProjects: (id: string, projectIds: string[]) => call<unknown>("set_initiative_projects", { id, projectIds }),
  deleteInitiative: (id: string) => call<null>("delete_initiative", { id }),
  addTeam: (workspaceId: string, name: string, key: string) => call<Team>("add_team", { workspaceId, name, key }),
  renameTeam: (id: string, name: string) => call<Team>("rename_team", { id, name }),
  deleteTeam: (id: string) => call<null>("delete_team", { id }),
  search: (workspaceId: string, query: string, limit: number) => call<SearchHit[]>("search", { workspaceId, query, limit }),
  updateIssue: (args: UpdateIssueArgs) => call<Issue>("update_issue", { args }),
  // The task panel.
  issueDetail: (id: string) => call<IssueDetail>("issue_detail", { id }),
  setFollowing: (issueId: string, following: boolean) => call<boolean>("set_following", { issueId, following }),
  branchName: (issueId: string) => call<string>("branch_name", { issueId }),
  listMilestones: (projectId: string) => call<Milestone[]>("list_milestones", { projectId }),
  setIssueMilestone: (issueId: string, milestoneId: string | null) => call<unknown>("set_issue_milestone", { issueId, milestoneId }),
  setIssueLabels: (issueId: string, labelIds: string[]) => call<null>("set_issue_labels", { issueId, labelIds }),
  createLabel: (workspaceId: string, name: string, color: string) => call<Label>("create_label", { workspaceId, name, color }),
  deleteLabel: (id: string) => call<null>("delete_label", { id }),
  linkIssues: (from: string, to: string, kind: string) => call<null>("link_issues", { from, to, kind }),
  unlinkIssues: (from: string, to: string, kind: string) => call<null>("unlink_issues", { from, to, kind }),
  addComment: (issueId: string, body: string) => call<Comment>("add_comment", { issueId, body, parentId: null }),
  deleteComment: (id: string) => call<null>("delete_comment", { id }),
  // A task's time, its notes and its branch on this machine.
  issueTime: (issueId: string) => call<IssueTime>("issue_time", { issueId }),
  toggleTimer: (issueId: string) => call<IssueTime>("toggle_timer", { issueId }),
  logTime: (issueId: string, minutes: number, note: string) => call<IssueTime>("log_time", { issueId, minutes, note }),
  deleteTimeEntry: (id: string, issueId: string) => call<IssueTime>("delete_time_entry", { id, issueId }),
  listNotes: (issueId: string) => call<NoteAttachment[]>("list_notes", { issueId }),
  attachNote: (issueId: string, path: string) => call<NoteAttachment>("attach_note", { issueId, path }),
  openNote: (path: string) => call<null>("open_note", { path }),
  detachNote: (id: string) => call<null>("detach_note", { id }),
  projectFolder: (projectId: string) => call<string | null>("project_folder", { projectId }),
  repositoryBranches: (path: string, workspaceId: string) => call<BranchLink[]>("repository_branches", { path, workspaceId }),
  // Files of a task or a project; `data` is standard Base64 both ways.
  listAttachments: (kind: AttachmentKind, targetId: string) => call<Attachment[]>("list_attachments", { kind, targetId }),
  attachFile: (kind: AttachmentKind, targetId: string, name: string, mime: string, data: string) =>
    call<Attachment>("attach_file", { kind, targetId, name, mime, data }),
  attachmentData: (id: string) => call<string>("attachment_data", { id }),
  saveAttachment: (id: string, name: string) => call<null>("save_attachment", { id, name }),
  removeAttachment: (id: string) => call<null>("remove_attachment", { id }),
};
