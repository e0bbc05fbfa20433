// The records the front-end reads from command answers: only the keys it uses.

export type StateKind = "backlog" | "unstarted" | "started" | "completed" | "canceled";
export type Priority = "none" | "low" | "medium" | "high" | "urgent";

export interface Workspace {
  id: string;
  name: string;
}

export interface Team {
  id: string;
  name: string;
  key: string;
}

export interface WorkflowState {
  id: string;
  name: string;
  kind: StateKind;
  color: string;
  icon: string;
}

export interface Issue {
  id: string;
  teamId: string;
  number: number;
  title: string;
  description?: string;
  stateId: string;
  priority: Priority;
  estimate?: number | null;
  assigneeId?: string | null;
  creatorId?: string;
  parentId?: string | null;
  cycleId?: string | null;
  projectId?: string | null;
  startDate?: string | null;
  dueDate?: string | null;
  position?: string;
  createdAt?: string;
  updatedAt?: string;
  archivedAt?: string | null;
  via?: string;
  workspaceId?: string;
  milestoneId?: string | null;
}

export interface Label {
  id: string;
  name: string;
  color: string;
}

export interface Person {
  id: string;
  displayName?: string;
  email?: string;
}

export interface Presence {
  userId: string;
  displayName: string;
  device: string;
}

// One update about a task the user follows. `kind` carries its own fields:
// `excerpt` for "commented", `to` (the column's name) for "stateChanged".
export interface Notification {
  id: string;
  issueId: string;
  issueReference: string;
  issueTitle: string;
  actorId?: string | null;
  actorName?: string | null;
  kind: string;
  excerpt?: string;
  to?: string;
  createdAt: string;
  readAt?: string | null;
}

// What `list_updates` answers; `unread` counts every unread update.
export interface Inbox {
  updates: Notification[];
  unread: number;
}

// A batch of changes by one actor, arrived one way ("app" or "assistant").
export interface ChangeSession {
  actorId: string;
  via: string;
  startedAt?: string;
  endedAt: string;
  entries: Activity[];
  // How many of the entries can be put back.
  reversible: number;
}

// The term keys the screens look up; the vocabulary switch changes their words.
export type TermKey =
  | "issue"
  | "subIssue"
  | "project"
  | "team"
  | "cycle"
  | "milestone"
  | "initiative"
  | "triage"
  | "state"
  | "assignee"
  | "label"
  | "dueDate"
  | "blockedBy"
  | "blocks"
  | "relates"
  | "duplicates";

export interface Term {
  key: string;
  singular: string;
  plural: string;
}

export type Filter =
  | { field: "text"; query: string }
  | { field: "priority" | "stateKind" | "assignee" | "cycle" | "project"; in_: (string | null)[] };

export interface ViewSpec {
  layout: string;
  groupBy: string;
  sortBy: string;
  sortDirection: "ascending" | "descending";
  filters: Filter[];
  showEmptyGroups: boolean;
}

export interface ViewGroup {
  key: string;
  label: string;
  color: string;
  stateKind?: StateKind | null;
  issues: Issue[];
}

export interface SyncHealth {
  state: "idle" | "ok" | "offline" | "signed-out" | "error";
  message: string | null;
}

export interface RepointedClient {
  name: string;
  was: string;
  restart: string;
}

export type Role = "owner" | "admin" | "member" | "guest";

export interface Bootstrap {
  workspace: Workspace;
  currentUserId: string;
  currentUserRole?: Role;
  teams: Team[];
  activeTeam: string | null;
  states: WorkflowState[];
  issues: Issue[];
  people?: Person[];
  labels?: Label[];
  issueLabels?: Record<string, string[]>;
  vocabulary: "plain" | "standard";
  terms: Term[];
  theme: string;
  density: string;
  autoPriority?: boolean;
  autoTag?: boolean;
  markAiComments?: boolean;
  markAiOwner?: boolean;
  platform: string;
  firstRun: boolean;
}

// What `create_issue` answers: the task and the tags the classifier put on it.
export interface CreatedIssue {
  issue: Issue;
  tags: Label[];
}

export interface Template {
  id: string;
  name: string;
}

export interface NewColumn {
  teamId: string;
  name: string;
  kind: StateKind;
  color: string;
  icon: string;
}

export interface ColumnChanges {
  id: string;
  name: string;
  kind: StateKind;
  color: string;
  icon: string;
}

export interface Cycle {
  id: string;
  teamId?: string;
  number: number;
  name?: string | null;
  startsAt?: string;
  endsAt?: string;
  completedAt?: string | null;
}

// The running cycle with its progress; `daysLeft` is negative once it is over.
export interface CycleSummary extends Cycle {
  progress: { done: number; total: number; addedAfterStart: number };
  daysLeft: number;
}

export interface CycleCompletion {
  completed: number;
  rolledOver: number;
}

export interface SavedView extends ViewSpec {
  id: string;
  name: string;
  ownerId?: string | null;
  teamId?: string | null;
}

export interface Rollup {
  done: number;
  total: number;
}

export interface ProjectSummary {
  id: string;
  name: string;
  description?: string;
  rollup: Rollup;
}

export interface GoalSummary {
  id: string;
  name: string;
  projectIds: string[];
  rollup: Rollup;
}

// A deeper text match: a task, a project, a comment (its task is the parent)
// or a sticky note.
export interface SearchHit {
  id: string;
  kind: string;
  title: string;
  snippet: string;
  parentId: string | null;
}

// One history entry of a task: `kind` names the change; the other keys are
// those of that kind (from/to, label, relation/other).
export interface Activity {
  id: string;
  issueId: string;
  actorId: string;
  kind: string;
  from?: string | number | null;
  to?: string | number | null;
  label?: string;
  relation?: string;
  other?: string;
  createdAt: string;
  via?: string;
}

export interface Comment {
  id: string;
  issueId: string;
  authorId: string;
  body: string;
  parentId?: string | null;
  createdAt: string;
  updatedAt?: string;
  deletedAt?: string | null;
  via?: string;
}

export type RelationKind = "blocks" | "blocked_by" | "relates" | "duplicates";

// A link seen from the open task; `inbound` when the other task made it.
export interface RelationView {
  issue: Issue;
  kind: RelationKind;
  inbound: boolean;
}

// Everything the task panel draws, from one answer.
export interface IssueDetail {
  issue: Issue;
  subIssues: Issue[];
  progress: { done: number; total: number };
  comments: Comment[];
  activity: Activity[];
  labels: Label[];
  allLabels: Label[];
  relations: RelationView[];
  following: boolean;
}

export interface Milestone {
  id: string;
  name: string;
}

// A task's time: what `issue_time` and the timer and logging commands answer.
export interface TimeEntry {
  id: string;
  userId: string;
  startedAt: string;
  // Absent while the timer runs.
  endedAt?: string | null;
  note?: string;
}

export interface IssueTime {
  total: { minutes: number; running: boolean };
  mineIsRunning: boolean;
  entries: TimeEntry[]; // newest first
  names: Record<string, string>;
}

// A notes-application file attached to a task: only its path and title are stored.
export interface NoteAttachment {
  id: string;
  path: string;
  title: string;
}

// A local git branch, counted against its upstream.
export interface BranchInfo {
  name: string;
  at: string;
  published: boolean;
  ahead: number;
  behind: number;
  orphaned: boolean;
}

// A branch whose name mentions a task, by the task's reference in capitals.
export interface BranchLink {
  reference: string;
  branch: BranchInfo;
}

// A file attached to a task or a project, without its contents.
export interface Attachment {
  id: string;
  workspaceId: string;
  projectId: string | null;
  issueId: string | null;
  name: string;
  mime: string;
  size: number;
  createdAt: string;
}

export type AttachmentKind = "task" | "project";
