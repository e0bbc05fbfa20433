// The answer cache: the front-end's copy of what the commands last answered.
// It holds no domain rules. Every patch tells the subscribers which keys it
// changed; screens subscribe to what they draw, so an action only changes the
// cache and never names who redraws. Invariant: every task drawn in `groups`
// is also in `issues`.
import type { Dispose } from "./disposables";
import type {
  Bootstrap,
  Cycle,
  CycleSummary,
  InitiativeSummary,
  ProjectSummary,
  SavedView,
  Issue,
  Label,
  User,
  Role,
  Team,
  Term,
  TermKey,
  ViewGroup,
  ViewSpec,
  Workspace,
  WorkflowState,
} from "./types";

export interface Cache {
  workspace: Workspace | null;
  currentUserId?: string;
  currentUserRole?: Role;
  platform?: string;
  people: Map<string, User>;
  teams: Team[];
  activeTeam: string | null;
  states: WorkflowState[];
  issues: Issue[];
  labels: Label[];
  issueLabels: Record<string, string[]>;
  selectedIssue: string | null;
  layout: string;
  spec: ViewSpec | null;
  groups: ViewGroup[];
  // The view could not be read and nothing of it is on screen.
  viewFailed: boolean;
  cycle: CycleSummary | null;
  cycles: Cycle[];
  savedViews: SavedView[];
  activeViewId: string | null;
  activeNav?: string;
  activeProjectId?: string;
  activeGoalId?: string;
  activeCycleId?: string;
  goals: InitiativeSummary[];
  projects: ProjectSummary[];
  putAwayProjects: ProjectSummary[];
  relations: unknown[];
  vocabulary: "plain" | "standard";
  terms: Map<string, Term>;
  theme: string;
  autoPriority: boolean;
  autoTag: boolean;
  markAiComments: boolean;
  markAiOwner: boolean;
}

function initial(): Cache {
  return {
    workspace: null,
    people: new Map(),
    teams: [],
    activeTeam: null,
    states: [],
    issues: [],
    labels: [],
    issueLabels: {},
    selectedIssue: null,
    layout: "board",
    spec: null,
    groups: [],
    viewFailed: false,
    cycle: null,
    cycles: [],
    savedViews: [],
    activeViewId: null,
    goals: [],
    projects: [],
    putAwayProjects: [],
    relations: [],
    vocabulary: "plain",
    terms: new Map(),
    theme: "system",
    autoPriority: false,
    autoTag: false,
    markAiComments: true,
    markAiOwner: true,
  };
}

let cache: Cache = initial();

export const get = (): Readonly<Cache> => cache;

export type Key = keyof Cache;

// Told after a patch: the keys it changed, and the cache as it was before.
export type Listener = (changed: ReadonlySet<Key>, before: Readonly<Cache>) => void;

interface Subscription {
  keys: ReadonlySet<Key>;
  listener: Listener;
}

const subscriptions = new Set<Subscription>();

// Sets each given key whose value differs by identity from the one held, and
// tells the subscribers of those keys; answers the keys it changed.
export function patch(changes: Partial<Cache>): Key[] {
  const next = { ...cache };
  const changed: Key[] = [];
  for (const key of Object.keys(changes) as Key[]) {
    if (!Object.is(cache[key], changes[key])) {
      (next as Record<string, unknown>)[key] = changes[key];
      changed.push(key);
    }
  }
  if (changed.length === 0) return changed;
  const before = cache;
  cache = next;
  const keys: ReadonlySet<Key> = new Set(changed);
  // A listener that subscribes or unsubscribes another must not change this round.
  for (const sub of [...subscriptions]) {
    if (subscriptions.has(sub) && changed.some((k) => sub.keys.has(k))) sub.listener(keys, before);
  }
  return changed;
}

// Calls the listener after every patch that changes one of the keys, at once.
export function subscribe(keys: readonly Key[], listener: Listener): Dispose {
  const sub: Subscription = { keys: new Set(keys), listener };
  subscriptions.add(sub);
  return () => void subscriptions.delete(sub);
}

// What a redraw wants: one call for any number of patches made in one turn
// of the event loop, with every key they changed and the cache before the first.
export function watch(keys: readonly Key[], redraw: Listener): Dispose {
  let pending: Set<Key> | null = null;
  let before: Readonly<Cache> = cache;
  let live = true;
  const off = subscribe(keys, (changed, was) => {
    if (!pending) {
      pending = new Set();
      before = was;
      queueMicrotask(() => {
        const keysNow = pending!;
        pending = null;
        if (live) redraw(keysNow, before);
      });
    }
    for (const k of changed) pending.add(k);
  });
  return () => {
    live = false;
    off();
  };
}

// Back to the state at load; the page itself never needs it, tests do.
export function reset(): void {
  cache = initial();
  subscriptions.clear();
}

export const defaultSpec = (): ViewSpec => ({
  layout: "board",
  groupBy: "state",
  sortBy: "manual",
  sortDirection: "ascending",
  filters: [],
  showEmptyGroups: true,
});

const byId = <T extends { id: string }>(list: T[] | undefined | null): Map<string, T> =>
  new Map((list ?? []).map((item) => [item.id, item]));

export function hydrate(boot: Bootstrap): void {
  patch({
    spec: defaultSpec(),
    workspace: boot.workspace,
    currentUserId: boot.currentUserId,
    currentUserRole: (boot.currentUserRole as Role | null) ?? "owner",
    platform: boot.platform,
    teams: boot.teams,
    activeTeam: boot.activeTeam,
    states: boot.states,
    issues: boot.issues,
    labels: boot.labels ?? [],
    people: byId(boot.people),
    issueLabels: boot.issueLabels ?? {},
    vocabulary: boot.vocabulary,
    terms: new Map((boot.terms ?? []).map((t) => [t.key, t])),
    theme: boot.theme,
    autoPriority: boot.autoPriority ?? false,
    autoTag: boot.autoTag ?? false,
    markAiComments: boot.markAiComments ?? true,
    markAiOwner: boot.markAiOwner ?? true,
  });
}

export interface Permissions {
  isGuest: boolean;
  isMember: boolean;
  isAdmin: boolean;
  isOwner: boolean;
  canAdmin: boolean;
  canWrite: boolean;
  canManageTeams: boolean;
  canManageProjects: boolean;
  canManageGoals: boolean;
  canManageWorkflow: boolean;
  canDeleteIssues: boolean;
  canDeleteWorkspace: boolean;
}

export function userPermissions(): Permissions {
  const role = cache.currentUserRole ?? "owner";
  const admin = role === "admin" || role === "owner";
  return {
    isGuest: role === "guest",
    isMember: role === "member",
    isAdmin: role === "admin",
    isOwner: role === "owner",
    canAdmin: admin,
    canWrite: role !== "guest",
    canManageTeams: admin,
    canManageProjects: admin,
    canManageGoals: admin,
    canManageWorkflow: admin,
    canDeleteIssues: admin,
    canDeleteWorkspace: role === "owner",
  };
}

export function setPeople(people: User[] | null | undefined): void {
  patch({ people: byId(people) });
}

export function personName(userId: string | null | undefined): string {
  if (!userId) return "";
  const person = cache.people.get(userId);
  return person?.displayName?.trim() || person?.email?.trim() || userId;
}

const LATIN_LETTER = /\p{Script=Latin}/u;
const LATIN_OR_DIGIT = /[\p{Script=Latin}\p{Nd}]/u;

const firstTwo = (text: string): string =>
  [...text]
    .filter((c) => LATIN_OR_DIGIT.test(c))
    .slice(0, 2)
    .join("")
    .toUpperCase();

export function initialsFor(userId: string | null | undefined): string {
  // Somebody the cache does not know is only an id: its pieces are not names.
  if (userId && !cache.people.has(userId)) return firstTwo(userId);
  let name = personName(userId);
  // A letter of the domain would give everybody at one company the same initial.
  const at = name.indexOf("@");
  if (at >= 0) name = name.slice(0, at);
  const pieces = name.split(/[\s._-]+/u).filter((p) => p.length > 0);
  if (pieces.length >= 2 && LATIN_LETTER.test(pieces[0]!) && LATIN_LETTER.test(pieces[1]!)) {
    return ([...pieces[0]!][0]! + [...pieces[1]!][0]!).toUpperCase();
  }
  return firstTwo(name);
}

const isLive = (issue: Issue): boolean => !issue.archivedAt;

export function issues(): Issue[] {
  const team = cache.activeTeam;
  return cache.issues.filter((i) => isLive(i) && (!team || !i.teamId || i.teamId === team));
}

export const allLiveIssues = (): Issue[] => cache.issues.filter(isLive);

export const stateById = (id: string | null | undefined): WorkflowState | null =>
  cache.states.find((s) => s.id === id) ?? null;

export const issueById = (id: string | null | undefined): Issue | null => cache.issues.find((i) => i.id === id) ?? null;

export function isDone(issue: Issue): boolean {
  const kind = stateById(issue.stateId)?.kind;
  return kind === "completed" || kind === "canceled";
}

export function reference(issue: Issue): string {
  const key = cache.teams.find((t) => t.id === issue.teamId)?.key ?? "?";
  return `${key}-${issue.number}`;
}

export function term(key: TermKey, { plural = false, lower = false }: { plural?: boolean; lower?: boolean } = {}): string {
  const entry = cache.terms.get(key);
  const word = entry ? (plural ? entry.plural : entry.singular) : key;
  return lower ? word.toLowerCase() : word;
}

export function setLabelsFor(issueId: string, labelIds: string[]): void {
  patch({ issueLabels: { ...cache.issueLabels, [issueId]: [...labelIds] } });
}

export function labelsOf(issueId: string): Label[] {
  const known = byId(cache.labels);
  return (cache.issueLabels[issueId] ?? []).flatMap((id) => known.get(id) ?? []);
}

// Two copies of a task that say the same: the cache keeps the one it has, so
// that whatever was drawn from it is known to be current.
// Every answer compares thousands of tasks: no key lists are made.
function sameIssue(a: Issue, b: Issue): boolean {
  const x = a as unknown as Record<string, unknown>;
  const y = b as unknown as Record<string, unknown>;
  let keys = 0;
  for (const k in x) {
    if (!Object.is(x[k], y[k])) return false;
    keys++;
  }
  for (const _ in y) keys--;
  return keys === 0;
}

// Merged, never replaced: a filtered view must not drop the tasks its filter
// hides. A task answered as it was cached stays the same object, in the
// groups too, so an answer that changed one task redraws one card.
export function landView(groups: ViewGroup[]): void {
  const list = [...cache.issues];
  const index = new Map(list.map((issue, i) => [issue.id, i]));
  const landed = groups.map((group) => {
    let kept = 0;
    const issues = group.issues.map((issue) => {
      const at = index.get(issue.id);
      if (at === undefined) {
        index.set(issue.id, list.length);
        list.push(issue);
        return issue;
      }
      if (sameIssue(list[at]!, issue)) {
        kept++;
        return list[at]!;
      }
      list[at] = issue;
      return issue;
    });
    return kept === 0 ? group : { ...group, issues };
  });
  patch({ groups: landed, viewFailed: false, issues: list.every((issue, i) => issue === cache.issues[i]) && list.length === cache.issues.length ? cache.issues : list });
}

// Lands a fresh list of one team's live tasks: the team's cached tasks are
// replaced in place, new ones appended, and ones the answer no longer holds
// dropped unless a drawn group still shows them (the next view run decides).
export function landTeamIssues(teamId: string, fresh: Issue[]): void {
  const incoming = new Map(fresh.map((i) => [i.id, i]));
  const drawn = new Set(cache.groups.flatMap((g) => g.issues.map((i) => i.id)));
  const list: Issue[] = [];
  for (const issue of cache.issues) {
    const update = incoming.get(issue.id);
    if (update) {
      list.push(update);
      incoming.delete(issue.id);
    } else if (issue.teamId !== teamId || drawn.has(issue.id)) {
      list.push(issue);
    }
  }
  list.push(...incoming.values());
  patch({ issues: list });
}

export function upsertIssue(issue: Issue): void {
  const list = [...cache.issues];
  const at = list.findIndex((i) => i.id === issue.id);
  if (at >= 0) list[at] = issue;
  else list.push(issue);
  const groups = cache.groups.map((g) =>
    g.issues.some((i) => i.id === issue.id) ? { ...g, issues: g.issues.map((i) => (i.id === issue.id ? issue : i)) } : g,
  );
  patch({ issues: list, groups });
}

export function removeIssue(id: string): void {
  if (!cache.issues.some((i) => i.id === id)) return;
  patch({
    issues: cache.issues.filter((i) => i.id !== id),
    groups: cache.groups.map((g) => (g.issues.some((i) => i.id === id) ? { ...g, issues: g.issues.filter((i) => i.id !== id) } : g)),
  });
}

// The drawn side of an optimistic move on a board grouped by column: the task
// leaves every group and joins the one keyed `groupKey`, in front of `before`
// or behind `after` when drawn there, else at the end.
export function placeInGroup(
  issue: Issue,
  groupKey: string,
  { after = null, before = null }: { after?: string | null; before?: string | null } = {},
): void {
  if (!cache.groups.some((g) => g.key === groupKey)) return;
  const groups = cache.groups.map((g) => {
    const rest = g.issues.filter((i) => i.id !== issue.id);
    if (g.key !== groupKey) return rest.length === g.issues.length ? g : { ...g, issues: rest };
    const beforeAt = before ? rest.findIndex((i) => i.id === before) : -1;
    const afterAt = after ? rest.findIndex((i) => i.id === after) : -1;
    const at = beforeAt >= 0 ? beforeAt : afterAt >= 0 ? afterAt + 1 : rest.length;
    return { ...g, issues: [...rest.slice(0, at), issue, ...rest.slice(at)] };
  });
  patch({ groups });
}

// The optimistic move of a drag: answers the task as it was, so that a
// refused move can put it back.
export function moveIssueLocally(
  issueId: string,
  stateId: string,
  { after = null, before = null }: { after?: string | null; before?: string | null } = {},
): Issue | null {
  const previous = issueById(issueId);
  if (!previous) return null;
  const list = cache.issues.filter((i) => i.id !== issueId);
  const moved = { ...previous, stateId };
  const beforeAt = before ? list.findIndex((i) => i.id === before) : -1;
  const afterAt = after ? list.findIndex((i) => i.id === after) : -1;
  if (beforeAt >= 0) list.splice(beforeAt, 0, moved);
  else if (afterAt >= 0) list.splice(afterAt + 1, 0, moved);
  else list.push(moved);
  patch({ issues: list });
  return previous;
}
