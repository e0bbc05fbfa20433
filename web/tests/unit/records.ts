// Whole records for the tests' fixtures: every key the commands write, with
// plain values, and the keys a case is about given.
import type { Cycle, Issue, Label, TaskCounts, Team, User, ViewGroup, WorkflowState, Workspace } from "../../src/types";

const AT = "2026-01-01T00:00:00Z";

export const issueRecord = (fields: Partial<Issue> & Pick<Issue, "id">): Issue => ({
  workspaceId: "w1",
  teamId: "eng",
  number: 1,
  title: fields.id,
  description: "",
  stateId: "todo",
  priority: "none",
  estimate: null,
  assigneeId: null,
  creatorId: "u1",
  parentId: null,
  projectId: null,
  cycleId: null,
  milestoneId: null,
  startDate: null,
  dueDate: null,
  position: "a0",
  createdAt: AT,
  updatedAt: AT,
  completedAt: null,
  archivedAt: null,
  via: "app",
  ...fields,
});

export const workspaceRecord = (id: string, name: string): Workspace => ({ id, name, slug: id, icon: null, e2eeEnabled: false, createdAt: AT, updatedAt: AT });

export const teamRecord = (id: string, name: string, key: string): Team => ({
  id,
  workspaceId: "w1",
  name,
  key,
  icon: null,
  color: null,
  nextIssueNumber: 1,
  createdAt: AT,
  updatedAt: AT,
});

export const columnRecord = (fields: Omit<WorkflowState, "teamId" | "position">): WorkflowState => ({ teamId: "eng", position: "a0", ...fields });

export const labelRecord = (id: string, name: string, color: string): Label => ({ id, workspaceId: "w1", name, color, description: null });

export const userRecord = (fields: Partial<User> & Pick<User, "id">): User => ({ email: "", displayName: "", avatarUrl: null, createdAt: AT, ...fields });

export const cycleRecord = (fields: Partial<Cycle> & Pick<Cycle, "id" | "number">): Cycle => ({
  teamId: "eng",
  name: null,
  startsAt: AT,
  endsAt: AT,
  completedAt: null,
  ...fields,
});

export const counts = (done: number, total: number): TaskCounts => ({ done, total, inProgress: 0 });

export const groupRecord = (key: string, issues: Issue[], color = "#888"): ViewGroup => ({ key, label: key, color, stateKind: null, issues });
