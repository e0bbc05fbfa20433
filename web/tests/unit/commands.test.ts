// Every command the front-end calls is one the command table registers. The
// table is read from `wenlo-dev commands` (the build passes its path in
// WENLO_DEV); the commands still waiting for their issues are named here, so
// that the list empties as they land.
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

async function calledNames(): Promise<Set<string>> {
  const shell = installFakeShell();
  for (const wrapper of [...Object.values(api), ...Object.values(layoutApi), ...Object.values(onlineApi), ...Object.values(stickyApi)] as ((...args: unknown[]) => Promise<unknown>)[]) {
    await wrapper().catch(() => undefined);
  }
  reportError("commands.test", new Error("listed"));
  await new Promise((r) => setTimeout(r, 0));
  return new Set(shell.names());
}

function registered(tool: string): Set<string> {
  const run = spawnSync(tool, ["commands"], { encoding: "utf8" });
  assert.equal(run.status, 0, run.stderr);
  return new Set(run.stdout.split("\n").flatMap((line) => (line.trim() ? [line.split(" ")[0]!] : [])));
}

test("every command the page calls is registered, but those still waiting", async (t) => {
  const tool = process.env.WENLO_DEV;
  if (!tool) {
    t.skip("WENLO_DEV names no wenlo-dev (the build sets it)");
    return;
  }
  const table = registered(tool);
  const called = await calledNames();
  assert.ok(called.size > 50 && ["bootstrap", "log_js_error", "save_sticky"].every((name) => called.has(name)), "the wrappers were all called");
  const unknown = [...called].filter((name) => !table.has(name)).sort();
  assert.deepEqual(unknown, [...WAITING].sort(), "called but not registered (a new one, or one that landed)");
});
