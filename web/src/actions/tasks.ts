// The actions of the main window on single tasks: filing one (plain, in a
// column, from a template or a note), opening, moving and deleting one. Plain
// functions, so that the board, the keyboard and the palette share them. They
// change the cache; whatever draws a task redraws from that. Those that speak
// take the toast to speak with (the window's own unless given).
import { askChoice, askConfirm, askText } from "../components/ask";
import { inherited } from "../components/context";
import { priorityLabel } from "../components/issue-card";
import { toast, type Toast } from "../components/toast";
import { $$ } from "../dom";
import { api, reportError, toWenloError, type MoveIssueArgs, type WenloError } from "../ipc";
import { drop } from "../motion";
import { showCard } from "../views/board-reveal";
import { refreshView } from "../views/navigation";
import { mayMove } from "../views/view-query";
import {
  defaultSpec,
  get,
  issueById,
  moveIssueLocally,
  patch,
  placeInGroup,
  reference,
  removeIssue,
  setLabelsFor,
  term,
  upsertIssue,
  userPermissions,
} from "../store";
import type { Issue, Label } from "../types";

// A task the commands answered after a change: the cache and its card take it
// at once; the view runs again only when the change may move the task in it.
// A board ordered by hand shows a changed column at once, in the place its
// position key gives, and the view's answer confirms it.
// With `rerun` false the view is left to the answer that follows.
export function landChanged(before: Issue | null, after: Issue, { rerun = true }: { rerun?: boolean } = {}): void {
  upsertIssue(after);
  const spec = get().spec ?? defaultSpec();
  if (!mayMove(spec, before, after)) return;
  if (before && before.stateId !== after.stateId && spec.groupBy === "state" && spec.sortBy === "manual") placeByPosition(after);
  if (rerun) void refreshView();
}

function placeByPosition(issue: Issue): void {
  const group = get().groups.find((g) => g.key === issue.stateId);
  if (!group || issue.position === undefined) return;
  const next = group.issues.find((i) => i.id !== issue.id && i.position !== undefined && i.position > issue.position!);
  placeInGroup(issue, issue.stateId, { before: next?.id ?? null });
}

// A refusal of the domain is shown as it was said; anything else gets the
// screen's own sentence. `shown` narrows which refusals speak for themselves.
function failed(say: Toast, context: string, error: unknown, sentence: string, shown = (problem: WenloError) => problem.isUserError): void {
  const problem = toWenloError(error);
  say(shown(problem) ? problem.message : sentence);
  reportError(context, error);
}

// A drop names no text of the user's: what the store finds invalid in it is
// the board's own fault, never a sentence for the person dragging.
const REFUSALS_OF_A_MOVE: ReadonlySet<string> = new Set(["forbidden", "conflict"]);

const taskWord = (): string => term("issue", { lower: true });

function mergeLabels(tags: Label[]): void {
  const ids = new Set(tags.map((t) => t.id));
  patch({ labels: [...get().labels.filter((l) => !ids.has(l.id)), ...tags] });
}

const drawnCards = (issueId: string): HTMLElement[] =>
  $$<HTMLElement>(`.card[data-issue-id="${CSS.escape(issueId)}"], .issue-row[data-issue-id="${CSS.escape(issueId)}"]`);

// A filed task is shown where the user is looking, and the toast says so.
// Where it lands in the view is the command's business: the view runs again.
async function landFiled(issue: Issue, message: string, say: Toast): Promise<void> {
  upsertIssue(issue);
  await refreshView();
  const card = showCard(issue.id);
  if (card) drop(card);
  say(message);
}

// The toast names what the classifier filled in: a field that fills itself
// and says nothing is one somebody finds later and distrusts.
export function filedMessage(issue: Issue, tags: Label[]): string {
  const priority = issue.priority !== "none" ? priorityLabel(issue.priority) : null;
  return [`Added ${reference(issue)}`, ...(priority ? [priority] : []), ...tags.map((t) => t.name)].join(" · ");
}

async function placeNewIssue(issue: Issue): Promise<Issue> {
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
export async function createIssue(stateId: string | null = null, say: Toast = toast): Promise<Issue | null> {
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
    const issue = await placeNewIssue(answer.issue);
    await landFiled(issue, filedMessage(issue, tags), say);
    return issue;
  } catch (error) {
    failed(say, "issue.create", error, "Couldn't add that.");
    return null;
  }
}

// Makes the task the selected one (none for null), and its cards and rows say so.
export function markSelected(issueId: string | null): void {
  patch({ selectedIssue: issueId });
  for (const marked of $$(".card.is-selected, .issue-row.is-selected")) {
    if (marked.dataset.issueId !== issueId) marked.classList.remove("is-selected");
  }
  if (issueId) for (const card of drawnCards(issueId)) card.classList.add("is-selected");
}

// Selects the task; the frame's detail panel follows the selection and opens it.
// A task the cache does not hold (archived, found by a search) is read first.
export function openIssue(issueId: string, say: Toast = toast): void {
  if (issueById(issueId)) {
    markSelected(issueId);
    return;
  }
  api.issueDetail(issueId).then(
    (detail) => {
      upsertIssue(detail.issue);
      markSelected(issueId);
    },
    (error) => failed(say, "issue.open", error, "Couldn't open that."),
  );
}

// Where a board grouped by column draws the task: its group and the task after it.
const byColumn = (): boolean => (get().spec?.groupBy ?? "state") === "state";

function drawnPlace(issueId: string): { key: string; before: string | null } | null {
  if (!byColumn()) return null;
  for (const group of get().groups) {
    const at = group.issues.findIndex((i) => i.id === issueId);
    // Grouped by column every group has its column's id.
    if (at >= 0 && group.key !== null) return { key: group.key, before: group.issues[at + 1]?.id ?? null };
  }
  return null;
}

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
export async function moveIssue(move: MoveIssueArgs, onLanded: (issue: Issue) => void, say: Toast = toast): Promise<MoveOutcome | null> {
  const at = get().issues.findIndex((i) => i.id === move.id);
  const home = drawnPlace(move.id);
  const previous = moveIssueLocally(move.id, move.stateId, { after: move.after, before: move.before });
  if (!previous) return null;
  const turn = (moveTurns.get(move.id) ?? 0) + 1;
  moveTurns.set(move.id, turn);
  onLanded(issueById(move.id)!);
  if (byColumn()) placeInGroup(issueById(move.id)!, move.stateId, { after: move.after, before: move.before });
  try {
    const answer = await api.moveIssue(move);
    if (moveTurns.get(move.id) !== turn) return null;
    upsertIssue(answer);
    onLanded(answer);
    // Under a sort the view places the card within its column.
    if ((get().spec?.sortBy ?? "manual") !== "manual") void refreshView();
    return { issue: answer, saved: true };
  } catch (error) {
    if (moveTurns.get(move.id) !== turn) return null;
    const list = get().issues.filter((i) => i.id !== move.id);
    list.splice(Math.min(at, list.length), 0, previous);
    patch({ issues: list });
    if (home) placeInGroup(previous, home.key, { before: home.before });
    failed(say, "board.move", error, "That didn't save — put it back.", (problem) => REFUSALS_OF_A_MOVE.has(problem.code));
    return { issue: previous, saved: false };
  }
}

// Who may delete a task: whoever administers, and a writer the task they filed.
export function canDelete(issue: Issue): boolean {
  const allowed = userPermissions();
  return allowed.canAdmin || (allowed.canWrite && !!issue.creatorId && issue.creatorId === get().currentUserId);
}

export async function deleteIssue(issueId: string, say: Toast = toast): Promise<boolean> {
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
    // Its card, its counts and an open panel showing it all follow the cache.
    removeIssue(issueId);
    if (get().selectedIssue === issueId) patch({ selectedIssue: null });
    say(`${ref} deleted.`);
    return true;
  } catch (error) {
    failed(say, "card.delete", error, "Couldn't delete that.");
    return false;
  }
}

export async function newFromTemplate(say: Toast = toast): Promise<Issue | null> {
  const { workspace, activeTeam } = get();
  if (!workspace || !activeTeam) return null;
  try {
    const templates = await api.listTemplates(workspace.id);
    if (templates.length === 0) {
      say("No templates yet — open a task and save it as one.");
      return null;
    }
    const chosen = await askChoice("File one from a template", templates, {
      removeLabel: "Delete this template",
      onRemove: async (template) => {
        await api.deleteTemplate(template.id);
        say(`Deleted “${template.name}”. Tasks already filed from it stay.`);
      },
    });
    if (!chosen) return null;
    const issue = await api.createIssueFromTemplate(chosen.id, activeTeam);
    await landFiled(issue, `Added ${reference(issue)}`, say);
    return issue;
  } catch (error) {
    failed(say, "template.use", error, "Couldn't use that template.");
    return null;
  }
}

export async function saveAsTemplate(say: Toast = toast): Promise<boolean> {
  const { workspace, activeTeam, selectedIssue } = get();
  const issue = issueById(selectedIssue);
  if (!issue) {
    say("Open a task first, then save it as a template.");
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
    say(`Saved “${name}”`);
    return true;
  } catch (error) {
    failed(say, "template.save", error, "Couldn't save that template.");
    return false;
  }
}

export async function taskFromNote(say: Toast = toast): Promise<Issue | null> {
  const { workspace, activeTeam } = get();
  if (!workspace || !activeTeam) return null;
  try {
    const path = await api.pickNote();
    // A closed picker is the user changing their mind: nothing to say.
    if (!path) return null;
    const issue = await api.taskFromNote(workspace.id, activeTeam, path);
    await landFiled(issue, `Added ${reference(issue)}`, say);
    return issue;
  } catch (error) {
    failed(say, "note.toTask", error, "Couldn't read that note.");
    return null;
  }
}

export async function newSticky(say: Toast = toast): Promise<void> {
  try {
    await api.newSticky();
  } catch (error) {
    say("Couldn't open a sticky.");
    reportError("sticky.new", error);
  }
}
