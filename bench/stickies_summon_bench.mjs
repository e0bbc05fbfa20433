// How long one press of the hot-key takes to bring back ten notes: from the
// press to every window mapped and its page loaded, read from the notes
// program's test-build listing of its windows. Each round starts the program
// afresh (the first press after a start, the slowest), brings the notes back
// once, puts them away by giving the focus elsewhere and brings them back
// again. Prints each round and the median and worst of both kinds.
//
//   node bench/stickies_summon_bench.mjs --stickies <wenlo-stickies> [--rounds 7] [--notes 10] [--log <file>]
//
// --log keeps what the program wrote (WENLO_LOG applies), round by round.
//
// The program must come from a build with -DWENLO_AUTOMATION=ON (the test
// build, or RelWithDebInfo with it); on a virtual display of its own
// (Xvfb, openbox, xdotool, xmessage, sqlite3).
import { spawn, spawnSync } from "node:child_process";
import { appendFileSync, writeFileSync } from "node:fs";
import { createConnection } from "node:net";
import { join } from "node:path";
import { parseArgs } from "node:util";
import { activateWindow, eventually, onOwnDisplay, onPath, ownHome, removeHome, sleep, startWindowManager } from "../tests/app/window_driver.mjs";

const { values: opts } = parseArgs({
  options: {
    stickies: { type: "string" },
    rounds: { type: "string", default: "7" },
    notes: { type: "string", default: "10" },
    log: { type: "string" },
  },
});
if (!opts.stickies) throw new Error("--stickies <wenlo-stickies> is needed");
for (const program of ["Xvfb", "openbox", "xdotool", "xmessage", "sqlite3"])
  if (!onPath(program)) throw new Error(`${program} is not installed (scripts/setup installs it)`);
onOwnDisplay("WENLO_STICKIES_BENCH_DISPLAY", [1920, 1080]);

const rounds = Number(opts.rounds);
const count = Number(opts.notes);
const { root, folders, env } = ownHome("wenlo-stickies-bench-");
const database = join(folders.data, "Wenlo", "wenlo.db");
const socket = join(folders.run, "com.dovetrim.wenlo.stickies.sock");
const x = (program, args) => spawnSync(program, args, { env, encoding: "utf8", timeout: 5000 });
const sql = (query) => {
  const run = x("sqlite3", ["-json", "-cmd", ".timeout 5000", database, query]);
  if (run.status !== 0) throw new Error(`${query}: ${run.stderr}`);
  return run.stdout.trim() ? JSON.parse(run.stdout) : [];
};

function ask(request) {
  return new Promise((resolve, reject) => {
    const connection = createConnection({ path: socket });
    let reply = "";
    connection.on("connect", () => connection.write(`${request}\n`));
    connection.on("data", (chunk) => {
      reply += chunk.toString();
      if (reply.includes("\n")) {
        connection.end();
        resolve(reply.slice(0, reply.indexOf("\n")));
      }
    });
    connection.on("error", reject);
  });
}
const shown = async () => JSON.parse(await ask("windows")).filter((w) => w.visible);

if (opts.log) writeFileSync(opts.log, "");
function startNotes() {
  const child = spawn(opts.stickies, [], { env, stdio: ["ignore", opts.log ? "pipe" : "ignore", opts.log ? "pipe" : "ignore"] });
  if (opts.log) for (const stream of [child.stdout, child.stderr]) stream.on("data", (chunk) => appendFileSync(opts.log, chunk));
  const exited = new Promise((resolve) => child.once("exit", resolve));
  return { child, exited };
}

async function stopNotes(notes) {
  notes.child.kill("SIGTERM");
  await Promise.race([notes.exited, sleep(10_000).then(() => notes.child.kill("SIGKILL"))]);
}

// The press, then the listing asked as often as it answers until every note shows, loaded.
async function timePress() {
  if (opts.log) appendFileSync(opts.log, "== press\n");
  const pressedAt = performance.now();
  x("xdotool", ["key", "ctrl+shift+f"]);
  for (;;) {
    const now = await shown();
    if (now.length === count && now.every((w) => w.ready)) {
      const took = performance.now() - pressedAt;
      if (opts.log) appendFileSync(opts.log, `== all shown and loaded: ${took.toFixed(0)} ms\n`);
      return took;
    }
    if (performance.now() - pressedAt > 60_000) throw new Error(`after a minute: ${JSON.stringify(now)}`);
  }
}

async function putAllAway(helperWindow) {
  await eventually("every note put away", async () => {
    const [first] = await shown();
    if (!first) return true;
    await activateWindow(env, first.xid, () => false).catch(() => undefined);
    await activateWindow(env, helperWindow);
    await eventually("the notes gone", async () => (await shown()).length === 0, 3000).catch(() => undefined);
    return (await shown()).length === 0;
  }, 60_000);
  // Their windows end once their pages have been quiet two seconds.
  await eventually("the windows ended", async () => JSON.parse(await ask("windows")).length === 0, 30_000);
}

function seedNotes(workspace, owner) {
  const rows = Array.from({ length: count }, (_, i) => {
    const stamp = `2026-03-02T10:${String(i).padStart(2, "0")}:00Z`;
    return (
      `INSERT INTO stickies (id, workspace_id, owner_id, kind, title, title_edited, content, theme, pinned, dismissed, created_at, updated_at) ` +
      `VALUES ('bench-${i}', '${workspace}', '${owner}', 'note', '', 0, 'Note ${i}', 'dark', 0, 0, '${stamp}', '${stamp}');`
    );
  });
  sql(["DELETE FROM stickies;", ...rows].join("\n"));
}

const stats = (ms) => {
  const sorted = [...ms].sort((a, b) => a - b);
  return `median ${sorted[Math.floor(sorted.length / 2)].toFixed(0)} ms, worst ${sorted.at(-1).toFixed(0)} ms`;
};

const manager = await startWindowManager(env);
const helper = spawn("xmessage", ["-geometry", "+5+5", "helper"], { env, stdio: "ignore" });
const [helperWindow] = await eventually("the helper window", () => {
  const found = x("xdotool", ["search", "--onlyvisible", "--name", "^xmessage$"]).stdout.split("\n").filter(Boolean);
  return found.length ? found : null;
}, 20_000);
const first = [];
const again = [];
try {
  // A first press makes the user, a workspace and a note to file the others beside.
  let notes = startNotes();
  await eventually("the notes program", () => ask("windows").then(() => true, () => false), 30_000);
  x("xdotool", ["key", "ctrl+shift+f"]);
  await eventually("the first note", () => sql("SELECT workspace_id, owner_id FROM stickies")[0], 30_000);
  const [{ workspace_id: workspace, owner_id: owner }] = sql("SELECT workspace_id, owner_id FROM stickies");
  await stopNotes(notes);
  for (let round = 1; round <= rounds; round++) {
    seedNotes(workspace, owner);
    notes = startNotes();
    await eventually("the notes program", () => ask("windows").then(() => true, () => false), 30_000);
    first.push(await timePress());
    await putAllAway(helperWindow);
    again.push(await timePress());
    console.log(`round ${round}: first press after start ${first.at(-1).toFixed(0)} ms, again ${again.at(-1).toFixed(0)} ms`);
    await stopNotes(notes);
  }
  console.log(`${count} notes, first press after start: ${stats(first)}`);
  console.log(`${count} notes, put away and brought back: ${stats(again)}`);
} finally {
  helper.kill();
  manager.kill();
  await removeHome(root);
}
