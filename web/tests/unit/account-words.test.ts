import assert from "node:assert/strict";
import { test } from "node:test";
import type { Member, Role, SyncStatus, WorkspaceChoice } from "../../src/online-calls";
import {
  choiceButton,
  choiceLine,
  describe,
  failureText,
  HTTPS_ONLY,
  inviteToken,
  mayInvite,
  OFFLINE,
  passwordChanged,
  rightsOver,
  sinceText,
  shortName,
  webhookAddress,
  webhookState,
} from "../../src/panels/account-words";

const status = (fields: Partial<SyncStatus>): SyncStatus => ({ signedIn: true, encrypted: false, email: null, server: null, workspace: "w1", pending: 0, health: null, ...fields });

test("the status sentence: signed out, not sharing, and 0, 1, 2 changes waiting", () => {
  const cases: [Partial<SyncStatus>, string][] = [
    [{ signedIn: false, workspace: "w1", pending: 3 }, "Not signed in. Everything is saved on this device."],
    [{ workspace: null, pending: 3 }, "Signed in. This device isn’t sharing a workspace yet."],
    [{ pending: 0 }, "Everything is up to date."],
    [{ pending: 1 }, "1 change waiting to go out."],
    [{ pending: 2 }, "2 changes waiting to go out."],
  ];
  for (const [fields, words] of cases) assert.equal(describe(status(fields)), words);
});

test("a workspace's short name", () => {
  const cases: [string, string][] = [
    ["Product Team!", "product-team"],
    ["!!!", "workspace"],
    ["", "workspace"],
    ["  Ünïcode -- and_more  ", "n-code-and-more"],
    ["a".repeat(60), "a".repeat(48)],
    [`<script>alert("x")</script> ${"Ω".repeat(5)}`, "script-alert-x-script"],
  ];
  for (const [name, short] of cases) assert.equal(shortName(name), short, name);
  assert.ok(shortName("x".repeat(60)).length <= 48);
});

test("an invite's token from the whole link or the token alone", () => {
  const cases: [string, string][] = [
    ["https://sync.example.test/invite/abc123", "abc123"],
    ["https://sync.example.test/invite/abc123/", "abc123"],
    ["  abc123  ", "abc123"],
    ["", ""],
    [" / / ", ""],
  ];
  for (const [text, token] of cases) assert.equal(inviteToken(text), token, text);
});

test("a failure in words: offline, its message, or the fallback", () => {
  assert.equal(failureText({ code: "offline", message: "socket closed" }), OFFLINE);
  assert.equal(failureText({ code: "forbidden", message: "Only owners and admins can do that." }), "Only owners and admins can do that.");
  assert.equal(failureText({ code: "internal", message: "  " }), "That didn’t work.");
  assert.equal(failureText({ code: "internal", message: "" }, "That could not be changed."), "That could not be changed.");
  assert.equal(passwordChanged(0), "Password changed.");
  assert.equal(passwordChanged(1), "Password changed. 1 other session signed out.");
  assert.equal(passwordChanged(3), "Password changed. 3 other sessions signed out.");
});

test("where a device signed in, in the page's language", () => {
  assert.equal(sinceText("2026-03-02T09:30:00Z", "en-GB"), "since 2 Mar");
  assert.equal(sinceText("yesterday", "en-GB"), "some time ago");
  assert.equal(sinceText(null, "en-GB"), "some time ago");
});

const member = (userId: string, role: Role): Member => ({ userId, email: `${userId}@example.test`, displayName: userId, role });
const team = [member("olga", "owner"), member("ada", "admin"), member("alan", "admin"), member("mia", "member"), member("gus", "guest")];
const ALL = ["guest", "member", "admin"];

test("who may change or remove whom: never the owner, admins over members and guests only", () => {
  // me, them: [can remove, roles offered]
  const cases: [string, string, boolean, string[]][] = [
    ["olga", "olga", false, []],
    ["olga", "ada", true, [...ALL, "owner"]],
    ["olga", "mia", true, [...ALL, "owner"]],
    ["ada", "olga", false, []],
    ["ada", "ada", true, []],
    ["ada", "alan", false, []],
    ["ada", "mia", true, ALL],
    ["ada", "gus", true, ALL],
    ["mia", "olga", false, []],
    ["mia", "mia", true, []],
    ["mia", "gus", false, []],
    ["gus", "mia", false, []],
    // Somebody not in the list counts as a member.
    ["stranger", "mia", false, []],
  ];
  for (const [me, them, canRemove, roles] of cases) {
    const rights = rightsOver(team.find((m) => m.userId === them)!, team, me);
    assert.deepEqual([rights.canRemove, rights.roles], [canRemove, roles], `${me} over ${them}`);
  }
});

test("a webhook's state and its address, refused unless https", () => {
  assert.deepEqual(webhookState({ id: "1", url: "https://x", lastError: "502 Bad Gateway", lastSentAt: "2026-03-01T00:00:00Z" }), { words: "not getting through", title: "502 Bad Gateway" });
  assert.deepEqual(webhookState({ id: "1", url: "https://x", lastSentAt: "2026-03-01T00:00:00Z" }), { words: "delivering", title: null });
  assert.deepEqual(webhookState({ id: "1", url: "https://x" }), { words: "nothing sent yet", title: null });
  const cases: [string, { url: string } | { problem: string }][] = [
    ["  https://hooks.example.test/in  ", { url: "https://hooks.example.test/in" }],
    ["http://hooks.example.test/in", { problem: HTTPS_ONLY }],
    ["HTTPS://hooks.example.test/in", { problem: HTTPS_ONLY }],
    ["hooks.example.test", { problem: HTTPS_ONLY }],
    ["", { problem: HTTPS_ONLY }],
  ];
  for (const [text, answer] of cases) assert.deepEqual(webhookAddress(text), answer, text);
});

const choice = (fields: Partial<WorkspaceChoice>): WorkspaceChoice => ({ id: "w", name: "W", role: "member", onThisDevice: true, active: false, ...fields });

test("a workspace's line, its button and its invite", () => {
  const cases: [Partial<WorkspaceChoice>, string, string | null][] = [
    [{ active: true, role: "owner" }, "owner · open now", null],
    [{ onThisDevice: true, role: "admin" }, "admin", "Open"],
    [{ onThisDevice: false, role: "guest" }, "guest", "Get it"],
  ];
  for (const [fields, words, label] of cases) {
    assert.equal(choiceLine(choice(fields)), words);
    assert.equal(choiceButton(choice(fields)), label, words);
  }
  const invites: [Partial<WorkspaceChoice>, string | null, boolean][] = [
    [{ id: "w", role: "owner" }, "w", true],
    [{ id: "w", role: "admin" }, "w", true],
    [{ id: "w", role: "member" }, "w", false],
    [{ id: "v", role: "owner" }, "w", false],
    [{ id: "w", role: "owner" }, null, false],
  ];
  for (const [fields, linked, may] of invites) assert.equal(mayInvite(choice(fields), linked), may, JSON.stringify([fields, linked]));
});
