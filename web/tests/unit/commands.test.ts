// Every command the front-end calls is one the command table registers, and
// every call sends the keys its command reads: all it must have, none it
// never looks at. The table is read from `wenlo-dev commands` (the build
// passes its path in WENLO_DEV); the commands still waiting for their issues
// are named here, so that the list empties as they land.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { test } from "node:test";
import { api, reportError } from "../../src/ipc";
import { layoutApi } from "../../src/layout-calls";
import { onlineApi } from "../../src/online-calls";
import { stickyApi } from "../../sticky/calls";
import { installFakeShell } from "./fake-shell";

// Called by the page, registered by work still to come.
const WAITING: string[] = [];

interface Sent {
  command: string;
  keys: string[];
}

async function callsOfEveryWrapper(): Promise<Sent[]> {
  const shell = installFakeShell();
  for (const wrapper of [...Object.values(api), ...Object.values(layoutApi), ...Object.values(onlineApi), ...Object.values(stickyApi)] as ((...args: unknown[]) => Promise<unknown>)[]) {
    await wrapper().catch(() => undefined);
  }
  reportError("commands.test", new Error("listed"));
  await new Promise((r) => setTimeout(r, 0));
  return shell.calls.map((c) => ({ command: c.command, keys: Object.keys(c.args) }));
}

// A command's keys: those it must have, and those it may go without ("?").
interface Keys {
  required: string[];
  optional: string[];
}

// Each line: the name, "sync" or "async", then the keys its handler reads.
function readListing(text: string): Map<string, Keys> {
  const table = new Map<string, Keys>();
  for (const line of text.split("\n")) {
    const [name, , ...keys] = line.trim().split(/\s+/);
    if (!name) continue;
    table.set(name, {
      required: keys.filter((k) => !k.endsWith("?")),
      optional: keys.filter((k) => k.endsWith("?")).map((k) => k.slice(0, -1)),
    });
  }
  return table;
}

// What is wrong with one call's keys, in words; none when it fits.
function keyMismatches(sent: Sent, keys: Keys): string[] {
  const read = new Set([...keys.required, ...keys.optional]);
  return [
    ...sent.keys.filter((k) => !read.has(k)).map((k) => `${sent.command} is sent ${k}, which it never reads`),
    ...keys.required.filter((k) => !sent.keys.includes(k)).map((k) => `${sent.command} is not sent ${k}, which it must have`),
  ];
}

function registered(tool: string): Map<string, Keys> {
  const run = spawnSync(tool, ["commands"], { encoding: "utf8" });
  assert.equal(run.status, 0, run.stderr);
  return readListing(run.stdout);
}

test("a call's keys are checked against the keys its command reads", () => {
  const table = readListing("get_setting async key\nmove_workflow_state sync id after? before?\nbootstrap async\n");
  const cases: { sent: Sent; expected: string[] }[] = [
    { sent: { command: "get_setting", keys: ["key"] }, expected: [] },
    { sent: { command: "move_workflow_state", keys: ["id", "before"] }, expected: [] },
    { sent: { command: "bootstrap", keys: [] }, expected: [] },
    { sent: { command: "get_setting", keys: ["key", "workspaceId"] }, expected: ["get_setting is sent workspaceId, which it never reads"] },
    { sent: { command: "move_workflow_state", keys: ["after"] }, expected: ["move_workflow_state is not sent id, which it must have"] },
    { sent: { command: "bootstrap", keys: ["send"] }, expected: ["bootstrap is sent send, which it never reads"] },
  ];
  for (const { sent, expected } of cases) assert.deepEqual(keyMismatches(sent, table.get(sent.command)!), expected, JSON.stringify(sent));
});

test("every command the page calls is registered, but those still waiting, and sent the keys it reads", async (t) => {
  const tool = process.env.WENLO_DEV;
  if (!tool) {
    t.skip("WENLO_DEV names no wenlo-dev (the build sets it)");
    return;
  }
  const table = registered(tool);
  const sent = await callsOfEveryWrapper();
  const called = new Set(sent.map((s) => s.command));
  assert.ok(called.size > 50 && ["bootstrap", "log_js_error", "save_sticky"].every((name) => called.has(name)), "the wrappers were all called");
  const unknown = [...called].filter((name) => !table.has(name)).sort();
  assert.deepEqual(unknown, [...WAITING].sort(), "called but not registered (a new one, or one that landed)");
  const wrong = sent.flatMap((s) => (table.has(s.command) ? keyMismatches(s, table.get(s.command)!) : []));
  assert.deepEqual([...new Set(wrong)].sort(), [], "keys sent that the command does not read, or not sent that it must have");
});
