import assert from "node:assert/strict";
import { beforeEach, describe, test } from "node:test";
import * as store from "../../src/store";
import type { Bootstrap, Issue, ViewGroup } from "../../src/types";
import { columnRecord, groupRecord, issueRecord, labelRecord, teamRecord, userRecord, workspaceRecord } from "./records";

const issue = (id: string, stateId = "todo", extra: Partial<Issue> = {}): Issue =>
  issueRecord({
  id,
  teamId: "eng",
  number: Number(id.replace(/\D/g, "")) || 1,
  title: `Task ${id}`,
  stateId,
  priority: "none",
  ...extra,
  });

const boot = (extra: Partial<Bootstrap> = {}): Bootstrap => ({
  workspace: workspaceRecord("w1", "Home"),
  currentUserId: "u1",
  teams: [teamRecord("eng", "Engineering", "ENG")],
  activeTeam: "eng",
  states: [
    columnRecord({ id: "todo", name: "Todo", kind: "unstarted", color: "#888", icon: "" }),
    columnRecord({ id: "done", name: "Done", kind: "completed", color: "#0f0", icon: "" }),
    columnRecord({ id: "nope", name: "Nope", kind: "canceled", color: "#f00", icon: "" }),
  ],
  issues: [issue("a1"), issue("a2")],
  vocabulary: "plain",
  terms: [
    { key: "issue", singular: "Task", plural: "Tasks" },
    { key: "subIssue", singular: "Subtask", plural: "Subtasks" },
  ],
  theme: "dark",
  density: "comfortable",
  platform: "platform-linux",
  firstRun: false,
  ...extra,
}) as Bootstrap;

const ids = (list: { id: string }[]) => list.map((i) => i.id);
const group = (key: string, issues: Issue[]): ViewGroup => groupRecord(key, issues);

beforeEach(() => store.reset());

describe("hydrate", () => {
  test("absent optional keys take their defaults", () => {
    store.hydrate(boot());
    const c = store.get();
    assert.deepEqual(store.get().spec, store.defaultSpec());
    assert.equal(c.currentUserRole, "owner");
    assert.deepEqual([c.labels, c.issueLabels, c.people.size], [[], {}, 0]);
    assert.deepEqual([c.autoPriority, c.autoTag, c.markAiComments, c.markAiOwner], [false, false, true, true]);
    assert.equal(c.theme, "dark");
    assert.equal(store.term("subIssue", { plural: true, lower: true }), "subtasks");
    // A term the vocabulary does not know is its key.
    assert.equal(store.term("blocks"), "blocks");
  });

  test("answered values are kept, people and terms keyed", () => {
    store.hydrate(
      boot({ currentUserRole: "guest", people: [userRecord({ id: "u1", displayName: "Ada Lovelace" })], autoTag: true, markAiOwner: false }),
    );
    const c = store.get();
    assert.equal(c.people.get("u1")?.displayName, "Ada Lovelace");
    assert.deepEqual([c.autoTag, c.markAiOwner], [true, false]);
    assert.deepEqual(store.userPermissions(), {
      isGuest: true, isMember: false, isAdmin: false, isOwner: false, canAdmin: false, canWrite: false,
      canManageTeams: false, canManageProjects: false, canManageGoals: false, canManageWorkflow: false,
      canDeleteIssues: false, canDeleteWorkspace: false,
    });
  });
});

test("patch keeps the record when nothing changed by identity", () => {
  store.hydrate(boot());
  const before = store.get();
  store.patch({ issues: before.issues, layout: "board" });
  assert.equal(store.get(), before);
  store.patch({ layout: "list" });
  assert.notEqual(store.get(), before);
});

test("permissions by role", () => {
  const table: [string | undefined, boolean, boolean, boolean][] = [
    // role, canAdmin, canWrite, canDeleteWorkspace
    [undefined, true, true, true],
    ["owner", true, true, true],
    ["admin", true, true, false],
    ["member", false, true, false],
    ["guest", false, false, false],
  ];
  for (const [role, admin, write, deleteWorkspace] of table) {
    store.reset();
    if (role) store.patch({ currentUserRole: role as never });
    const p = store.userPermissions();
    assert.deepEqual([p.canAdmin, p.canWrite, p.canManageWorkflow, p.canDeleteWorkspace], [admin, write, admin, deleteWorkspace], String(role));
  }
});

describe("names", () => {
  const cases: [string, { displayName?: string; email?: string } | null, string, string][] = [
    // id, person, personName, initials
    ["u1", { displayName: "  Ada Lovelace " }, "Ada Lovelace", "AL"],
    ["u2", { displayName: "grace.hopper" }, "grace.hopper", "GH"],
    ["u3", { displayName: "", email: "alan@example.com" }, "alan@example.com", "AL"],
    ["u4", { email: "mary-jane.watson@daily.example" }, "mary-jane.watson@daily.example", "MJ"],
    ["u5", { displayName: "Ольга Петрова" }, "Ольга Петрова", ""],
    ["u6", { displayName: "Zoë 42" }, "Zoë 42", "ZO"],
    ["u7", { displayName: "ann" }, "ann", "AN"],
    ["9f3c2a1e-4b7d-aa", null, "9f3c2a1e-4b7d-aa", "9F"],
  ];
  for (const [id, person, name, initials] of cases) {
    test(`${name || id}`, () => {
      store.setPeople(person ? [userRecord({ id, ...person })] : []);
      assert.equal(store.personName(id), name);
      assert.equal(store.initialsFor(id), initials);
    });
  }
  test("no id gives nothing", () => {
    assert.equal(store.personName(null), "");
    assert.equal(store.initialsFor(undefined), "");
  });
});

describe("derived reads", () => {
  test("issues() keeps live tasks of the active team or of none", () => {
    store.hydrate(
      boot({
        issues: [issue("a1"), issue("a2", "todo", { archivedAt: "2024-01-01T00:00:00Z" }), issue("b3", "todo", { teamId: "ops" }), issue("c4", "todo", { teamId: "" })],
      }),
    );
    assert.deepEqual(ids(store.issues()), ["a1", "c4"]);
    assert.deepEqual(ids(store.allLiveIssues()), ["a1", "b3", "c4"]);
    store.patch({ activeTeam: null });
    assert.deepEqual(ids(store.issues()), ["a1", "b3", "c4"]);
  });

  test("isDone, reference and labels", () => {
    store.hydrate(
      boot({
        labels: [labelRecord("l1", "bug", "#f00"), labelRecord("l2", "ui", "#00f")],
        issueLabels: { a1: ["l2", "gone", "l1"] },
      }),
    );
    assert.deepEqual(["todo", "done", "nope"].map((s) => store.isDone(issue("x", s))), [false, true, true]);
    assert.equal(store.reference(issue("a12")), "ENG-12");
    assert.equal(store.reference(issue("a7", "todo", { teamId: "unknown" })), "?-7");
    assert.deepEqual(store.labelsOf("a1").map((l) => l.name), ["ui", "bug"]);
    store.setLabelsFor("a1", ["l1"]);
    assert.deepEqual(store.labelsOf("a1").map((l) => l.name), ["bug"]);
    assert.deepEqual(store.labelsOf("a2"), []);
  });
});

describe("landing answers keeps every drawn task in the cache", () => {
  const drawnAreCached = () => {
    const cached = new Set(ids(store.get().issues));
    for (const g of store.get().groups) for (const i of g.issues) assert.ok(cached.has(i.id), `${i.id} drawn but not cached`);
  };

  test("landView merges: new tasks appended, known ones replaced in place, hidden ones kept", () => {
    store.hydrate(boot({ issues: [issue("a1"), issue("a2"), issue("a3")] }));
    const renamed = issue("a2", "done", { title: "Renamed" });
    store.landView([group("todo", [issue("a9")]), group("done", [renamed])]);
    assert.deepEqual(ids(store.get().issues), ["a1", "a2", "a3", "a9"]);
    assert.equal(store.issueById("a2")?.title, "Renamed");
    assert.equal(store.get().groups.length, 2);
    drawnAreCached();
  });

  test("upsertIssue replaces drawn copies without moving tasks between groups", () => {
    store.hydrate(boot());
    store.landView([group("todo", [issue("a1")]), group("done", [])]);
    store.upsertIssue(issue("a1", "done", { title: "Moved" }));
    store.upsertIssue(issue("a5"));
    const [todo, done] = store.get().groups;
    assert.deepEqual([todo!.issues[0]!.title, done!.issues.length], ["Moved", 0]);
    assert.deepEqual(ids(store.get().issues), ["a1", "a2", "a5"]);
    drawnAreCached();
  });

  test("removeIssue drops the task everywhere, and nothing when unknown", () => {
    store.hydrate(boot());
    store.landView([group("todo", [issue("a1"), issue("a2")])]);
    store.removeIssue("a1");
    assert.deepEqual(ids(store.get().issues), ["a2"]);
    assert.deepEqual(ids(store.get().groups[0]!.issues), ["a2"]);
    const before = store.get();
    store.removeIssue("zz");
    assert.equal(store.get(), before);
  });

  test("landTeamIssues refreshes the team's tasks and leaves other teams alone", () => {
    store.hydrate(boot({ issues: [issue("a1"), issue("b2", "todo", { teamId: "ops" }), issue("a3"), issue("a4")] }));
    store.landView([group("todo", [issue("a4")])]);
    store.landTeamIssues("eng", [issue("a3", "done", { title: "Changed elsewhere" }), issue("a8")]);
    // a1 went away elsewhere; a4 is still drawn, so it stays until the view runs again.
    assert.deepEqual(ids(store.get().issues), ["b2", "a3", "a4", "a8"]);
    assert.equal(store.issueById("a3")?.title, "Changed elsewhere");
    drawnAreCached();
  });
});

describe("moveIssueLocally", () => {
  const cases: [string, { after?: string; before?: string }, string[]][] = [
    ["before wins over after", { after: "a1", before: "a2" }, ["a1", "a3", "a2", "a4"]],
    ["just behind after", { after: "a1" }, ["a1", "a3", "a2", "a4"]],
    ["at the end with neither", {}, ["a1", "a2", "a4", "a3"]],
    ["at the end when the neighbour is not cached", { before: "zz" }, ["a1", "a2", "a4", "a3"]],
  ];
  for (const [name, where, order] of cases) {
    test(name, () => {
      store.hydrate(boot({ issues: [issue("a1"), issue("a2"), issue("a3"), issue("a4")] }));
      store.landView([group("todo", [issue("a3")])]);
      const groupsBefore = store.get().groups;
      const previous = store.moveIssueLocally("a3", "done", where);
      assert.equal(previous?.stateId, "todo");
      assert.deepEqual(ids(store.get().issues), order);
      assert.equal(store.issueById("a3")?.stateId, "done");
      assert.equal(store.get().groups, groupsBefore);
    });
  }
  test("an uncached task answers null and changes nothing", () => {
    store.hydrate(boot());
    const before = store.get();
    assert.equal(store.moveIssueLocally("zz", "done"), null);
    assert.equal(store.get(), before);
  });
});
