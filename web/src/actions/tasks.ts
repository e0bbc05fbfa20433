// The actions of the main window on single tasks: filing one (plain, in a
// column, from a template or a note), opening, moving and deleting one. Plain
// functions, so that the board, the keyboard and the palette share them; the
// frame hands in how to re-run the view and redraw the chrome.
import { askChoice, askConfirm, askText } from "../components/ask";
import { inherited } from "../components/context";
import { toast as showToast, type Toast } from "../components/toast";
import { $$ } from "../dom";
import { api, reportError, toWenloError, type MoveArgs } from "../ipc";
import { drop } from "../motion";
import { drawAllCards } from "../views/board-backlog";
import {
  get,
  issueById,
  moveIssueLocally,
  patch,
  reference,
  removeIssue,
  setLabelsFor,
  term,
  upsertIssue,
  userPermissions,
} from "../store";
import type { Issue, Label } from "../types";

export interface TaskHooks {
  // Runs the active view again and draws its answer.
  rerunView(): Promise<void>;
  redrawChrome(): void;
  toast: Toast;
  // The detail panel, once the window has one.
  showDetail?(issueId: string): void;
  // Closes the detail panel when it shows this task (it was deleted).
  hideDetail?(issueId: string): void;
}

let hooks: TaskHooks = { rerunView: async () => undefined, redrawChrome: () => undefined, toast: showToast };

export function setTaskHooks(next: Partial<TaskHooks>): void {
  hooks = { ...hooks, ...next };
}

// A refusal of the domain is shown as it was said; anything else gets the
// screen's own sentence.
function failed(context: string, error: unknown, sentence: string): void {
  const problem = toWenloError(error);
  hooks.toast(problem.isUserError ? problem.message : sentence);
  reportError(context, error);
}

const taskWord = (): string => term("issue", { lower: true });

function mergeLabels(tags: Label[]): void {
  const ids = new Set(tags.map((t) => t.id));
  patch({ labels: [...get().labels.filter((l) => !ids.has(l.id)), ...tags] });
}

function cardsOf(issueId: string): HTMLElement[] {
  drawAllCards();
  return $$<HTMLElement>(`.card[data-issue-id="${CSS.escape(issueId)}"], .issue-row[data-issue-id="${CSS.escape(issueId)}"]`);
}

// A filed task is shown where the user is looking, and the toast says so.
async function landFiled(issue: Issue, message: string): Promise<void> {
  upsertIssue(issue);
  await hooks.rerunView();
  const card = cardsOf(issue.id)[0];
  if (card) {
    card.scrollIntoView({ block: "nearest", inline: "nearest", behavior: "smooth" });
    drop(card);
  }
  hooks.toast(message);
}

// The toast names what the classifier filled in: a field that fills itself
// and says nothing is one somebody finds later and distrusts.
const FILLED_PRIORITY: Record<string, string> = { low: "Low", medium: "Medium", high: "High", urgent: "Urgent" };

export function filedMessage(issue: Issue, tags: Label[]): string {
  const priority = FILLED_PRIORITY[issue.priority];
  return [`Added ${reference(issue)}`, ...(priority ? [priority] : []), ...tags.map((t) => t.name)].join(" · ");
}

async function placeNewTask(issue: Issue): Promise<Issue> {
  const { projectId, cycleId } = inherited(get().spec);
  let placed = issue;
  if (projectId) {
    try {
      placed = await api.setIssueProject(placed.id, projectId);
    } catch (error) {
      reportError("issue.create.project", error);
    }
  }
  if (cycleId) {
    try {
      placed = await api.setIssueCycle(placed.id, cycleId);
    } catch (error) {
      reportError("issue.create.cycle", error);
    }
  }
  return placed;
}

// Files a new task, in the given column when one is given.
export async function createIssue(stateId: string | null = null): Promise<Issue | null> {
  const title = await askText(`New ${taskWord()}`, { label: "Called", placeholder: "What needs doing?", confirm: "Add it" });
  if (!title) return null;
  const { workspace, activeTeam } = get();
  if (!workspace || !activeTeam) return null;
  try {
    const answer = await api.createIssue({ workspaceId: workspace.id, teamId: activeTeam, title, ...(stateId ? { stateId } : {}) });
    const tags = answer.tags ?? [];
    if (tags.length > 0) {
      // The classifier may make a tag the window has never seen.
      mergeLabels(tags);
      setLabelsFor(answer.issue.id, tags.map((t) => t.id));
    }
    const issue = await placeNewTask(answer.issue);
    await landFiled(issue, filedMessage(issue, tags));
    return issue;
  } catch (error) {
    failed("issue.create", error, "Couldn't add that.");
    return null;
  }
}

export interface NewTaskOptions {
  stateId?: string | null;
}

// The keyboard's and the palette's name for filing a task.
export const newTask = ({ stateId = null }: NewTaskOptions = {}): Promise<Issue | null> => createIssue(stateId);

// Makes the task the selected one (none for null), and its cards and rows say so.
export function markSelected(issueId: string | null): void {
  patch({ selectedIssue: issueId });
  for (const marked of $$(".card.is-selected, .issue-row.is-selected")) {
    if (marked.dataset.issueId !== issueId) marked.classList.remove("is-selected");
  }
  if (issueId) for (const card of cardsOf(issueId)) card.classList.add("is-selected");
}

// Opens the task in the detail panel (which selects it); a window without
// the panel only selects it.
export function openIssue(issueId: string): void {
  if (!issueById(issueId)) return;
  if (hooks.showDetail) hooks.showDetail(issueId);
  else markSelected(issueId);
}

export const openTask = openIssue;

// Moves that started later for the same task: an older answer must not undo a newer move.
const moveTurns = new Map<string, number>();

export interface MoveOutcome {
  // The task as the cache now holds it.
  issue: Issue;
  saved: boolean;
}

// The optimistic move of a drag: the cache moves at once (`onLanded` draws it),
// the command confirms afterwards and its answer wins; a refusal puts the task
// back where it was. Answers null when the task is not cached or a newer move
// of it overtook this one.
export async function moveTask(move: MoveArgs, onLanded: (issue: Issue) => void): Promise<MoveOutcome | null> {
  const at = get().issues.findIndex((i) => i.id === move.id);
  const previous = moveIssueLocally(move.id, move.stateId, { after: move.after, before: move.before });
  if (!previous) return null;
  const turn = (moveTurns.get(move.id) ?? 0) + 1;
  moveTurns.set(move.id, turn);
  onLanded(issueById(move.id)!);
  try {
    const answer = await api.moveIssue(move);
    if (moveTurns.get(move.id) !== turn) return null;
    upsertIssue(answer);
    onLanded(answer);
    return { issue: answer, saved: true };
  } catch (error) {
    if (moveTurns.get(move.id) !== turn) return null;
    const list = get().issues.filter((i) => i.id !== move.id);
    list.splice(Math.min(at, list.length), 0, previous);
    patch({ issues: list });
    failed("board.move", error, "That didn't save — put it back.");
    return { issue: previous, saved: false };
  }
}

// Who may delete a task: whoever administers, and a writer the task they filed.
export function canDelete(issue: Issue): boolean {
  const allowed = userPermissions();
  return allowed.canAdmin || (allowed.canWrite && !!issue.creatorId && issue.creatorId === get().currentUserId);
}

export async function deleteTask(issueId: string): Promise<boolean> {
  const issue = issueById(issueId);
  if (!issue || !canDelete(issue)) return false;
  const ref = reference(issue);
  const sure = await askConfirm(`Delete ${ref}?`, {
    body: "Its comments and history go with it. This cannot be undone — archive it instead if you might want it back.",
    confirm: "Delete it",
    danger: true,
  });
  if (!sure) return false;
  try {
    await api.deleteIssue(issueId);
    removeIssue(issueId);
    hooks.hideDetail?.(issueId);
    if (get().selectedIssue === issueId) patch({ selectedIssue: null });
    await hooks.rerunView();
    hooks.redrawChrome();
    hooks.toast(`${ref} deleted.`);
    return true;
  } catch (error) {
    failed("card.delete", error, "Couldn't delete that.");
    return false;
  }
}

export async function newFromTemplate(): Promise<Issue | null> {
  const { workspace, activeTeam } = get();
  if (!workspace || !activeTeam) return null;
  try {
    const templates = await api.listTemplates(workspace.id);
    if (templates.length === 0) {
      hooks.toast("No templates yet — open a task and save it as one.");
      return null;
    }
    const chosen = await askChoice("File one from a template", templates, {
      removeLabel: "Delete this template",
      onRemove: async (template) => {
        await api.deleteTemplate(template.id);
        hooks.toast(`Deleted “${template.name}”. Tasks already filed from it stay.`);
      },
    });
    if (!chosen) return null;
    const issue = await api.createIssueFromTemplate(chosen.id, activeTeam);
    await landFiled(issue, `Added ${reference(issue)}`);
    return issue;
  } catch (error) {
    failed("template.use", error, "Couldn't use that template.");
    return null;
  }
}

export async function saveAsTemplate(): Promise<boolean> {
  const { workspace, activeTeam, selectedIssue } = get();
  const issue = issueById(selectedIssue);
  if (!issue) {
    hooks.toast("Open a task first, then save it as a template.");
    return false;
  }
  const name = await askText("Save as a template", { value: issue.title, confirm: "Save it" });
  if (!name || !workspace) return false;
  try {
    await api.createTemplate(workspace.id, activeTeam, name, {
      title: issue.title,
      description: issue.description ?? "",
      priority: issue.priority,
      estimate: issue.estimate ?? null,
      labelIds: [],
      dueInDays: null,
    });
    hooks.toast(`Saved “${name}”`);
    return true;
  } catch (error) {
    failed("template.save", error, "Couldn't save that template.");
    return false;
  }
}

export async function taskFromNote(): Promise<Issue | null> {
  const { workspace, activeTeam } = get();
  if (!workspace || !activeTeam) return null;
  try {
    const path = await api.pickNote();
    // A closed picker is the user changing their mind: nothing to say.
    if (!path) return null;
    const issue = await api.taskFromNote(workspace.id, activeTeam, path);
    await landFiled(issue, `Added ${reference(issue)}`);
    return issue;
  } catch (error) {
    failed("note.toTask", error, "Couldn't read that note.");
    return null;
  }
}

export async function newSticky(): Promise<void> {
  try {
    await api.newSticky();
  } catch (error) {
    hooks.toast("Couldn't open a sticky.");
    reportError("sticky.new", error);
  }
}
