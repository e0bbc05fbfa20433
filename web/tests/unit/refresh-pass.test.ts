import assert from "node:assert/strict";
import { beforeEach, test } from "node:test";
import { refreshAfterOutsideChange, type PassSteps } from "../../src/refresh-pass";
import * as store from "../../src/store";
import type { Issue } from "../../src/types";
import { installFakeShell } from "./fake-shell";
import { columnRecord, issueRecord, labelRecord, teamRecord, workspaceRecord } from "./records";

const task = (id: string, title = id): Issue => issueRecord({ id, teamId: "eng", number: 1, title, stateId: "s1", priority: "none" });

function screensRecording(order: string[]): PassSteps {
  return {
    refreshView: async () => void order.push("view"),
    refreshPlanning: async () => void order.push("planning"),
    refreshUnread: async () => void order.push("unread"),
    refreshDetail: async () => void order.push("detail"),
    fallBackToFirstTeam: async () => false,
  };
}

beforeEach(() => {
  store.reset();
  store.patch({
    workspace: workspaceRecord("w1", "Home"),
    activeTeam: "eng",
    teams: [teamRecord("eng", "Engineering", "ENG")],
    issues: [task("i1", "old title"), task("i2")],
    labels: [labelRecord("l0", "old", "#000")],
  });
});

test("a pass re-reads what another program may have changed, tasks included, then asks the frame in order", async () => {
  const shell = installFakeShell();
  shell.handlers.set("workspace_people", () => [{ id: "u1", displayName: "Ada" }]);
  shell.handlers.set("list_teams", () => [teamRecord("eng", "Platform", "ENG")]);
  shell.handlers.set("list_workflow_states", () => [columnRecord({ id: "s1", name: "Todo", kind: "unstarted", color: "#888", icon: "" })]);
  shell.handlers.set("workspace_labels", () => ({ labels: [labelRecord("l1", "bug", "#f00")], issueLabels: { i1: ["l1"] } }));
  shell.handlers.set("list_issues", (args) => (args.teamId === "eng" ? [task("i1", "new title"), task("i3")] : []));
  const order: string[] = [];
  await refreshAfterOutsideChange(screensRecording(order));
  await new Promise((r) => setTimeout(r, 0));

  assert.deepEqual(order, ["view", "planning", "unread", "detail"]);
  const c = store.get();
  assert.equal(c.teams[0]!.name, "Platform");
  assert.equal(c.states[0]!.name, "Todo");
  assert.deepEqual(c.labels.map((l) => l.name), ["bug"]);
  assert.deepEqual(c.issueLabels, { i1: ["l1"] });
  assert.deepEqual(c.issues.map((i) => [i.id, i.title]), [["i1", "new title"], ["i3", "i3"]]);
  assert.equal(store.personName("u1"), "Ada");
  assert.deepEqual(shell.calls.find((c) => c.command === "list_issues")?.args, { teamId: "eng" });
});

test("each read fails alone; empty answers keep what was there; only people failures are reported", async () => {
  const shell = installFakeShell();
  shell.handlers.set("list_teams", () => []);
  shell.handlers.set("list_workflow_states", () => {
    throw { code: "database-error", message: "database error: locked" };
  });
  shell.handlers.set("list_issues", () => [task("i2")]);
  // workspace_labels and workspace_people have no handler: they fail.
  const order: string[] = [];
  await refreshAfterOutsideChange(screensRecording(order));
  await new Promise((r) => setTimeout(r, 0));

  assert.equal(order[0], "view");
  const c = store.get();
  assert.equal(c.teams[0]!.name, "Engineering");
  assert.deepEqual(c.labels.map((l) => l.name), ["old"]);
  assert.deepEqual(c.issues.map((i) => i.id), ["i2"]);
  const reports = shell.calls.filter((c) => c.command === "log_js_error").map((c) => c.args.context);
  assert.deepEqual(reports, ["people.refresh"]);
});

test("labels that arrive after the workspace changed are dropped", async () => {
  const shell = installFakeShell();
  let answerLabels: (v: unknown) => void = () => undefined;
  shell.handlers.set("list_teams", () => []);
  shell.handlers.set("list_workflow_states", () => []);
  shell.handlers.set("list_issues", () => []);
  shell.handlers.set("workspace_people", () => []);
  shell.handlers.set("workspace_labels", () => new Promise((resolve) => (answerLabels = resolve)));
  const pass = refreshAfterOutsideChange(screensRecording([]));
  await new Promise((r) => setTimeout(r, 0));
  store.patch({ workspace: workspaceRecord("w2", "Other") });
  answerLabels({ labels: [{ id: "l9", name: "from w1", color: "#fff" }], issueLabels: {} });
  await pass;
  assert.deepEqual(store.get().labels.map((l) => l.name), ["old"]);
});
