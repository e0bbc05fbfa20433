// The records of command answers and arguments are the record tables' own
// (wire.ts, generated); beside them, the page's own words.
export type {
  Activity,
  Attachment,
  Bootstrap,
  BranchInfo,
  BranchLink,
  ChangeSession,
  ColumnPatch,
  Comment,
  CreatedIssue,
  Cycle,
  CycleCompletion,
  CycleSummary,
  Inbox,
  InitiativeSummary,
  Issue,
  IssueDetail,
  IssueTime,
  Label,
  Milestone,
  NewColumn,
  NoteAttachment,
  Notification,
  Presence,
  Priority,
  ProjectSummary,
  RelationKind,
  RelationView,
  RepointedClient,
  SearchHit,
  StateKind,
  SyncHealth,
  TaskCounts,
  Team,
  Template,
  Term,
  TimeEntry,
  User,
  ViewGroup,
  WorkflowState,
  Workspace,
} from "./wire";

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

export type Role = "owner" | "admin" | "member" | "guest";

// A link as the task panel offers it: "blocked_by" is stored as "blocks"
// made from the other task.
export type LinkKind = "blocks" | "blocked_by" | "relates" | "duplicates";

// The page's query. Its layout may be one drawn beside the board (graph,
// insights, readme), which `runSpec` asks `run_view` for as a list, so it is
// wider than the record tables' ViewSpec; its filters are the ones the
// filter bar sets.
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

// A saved view as the page keeps it.
export interface SavedView extends ViewSpec {
  id: string;
  name: string;
  ownerId?: string | null;
  teamId?: string | null;
}

// Where a file is attached.
export type AttachmentKind = "task" | "project";
