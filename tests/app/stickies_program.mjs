// The notes program on a virtual display (1920×1080) with a window manager
// (openbox), driven by the keyboard through xdotool: no window at start, one
// copy per user, the hot-key taken by another program, summoning by the
// hot-key (held, doubled, with NumLock), notes standing down and coming back
// where they were, typing that files tasks, and other programs' changes
// reaching a note. What the program shows is read back from the database
// and from its test-build listing of windows on its socket.
//
//   node stickies_program.mjs --stickies <program> --wenlo <program> --dev <wenlo-dev> --automation <ON|OFF>
//
// Exits 77 (skipped) with the reason when something it needs is missing.
import assert from "node:assert/strict";
import { spawn, spawnSync } from "node:child_process";
import { existsSync, readdirSync, readFileSync, readlinkSync, rmSync, statSync } from "node:fs";
import { createConnection } from "node:net";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { parseArgs } from "node:util";
import { activateWindow, BOOT_MS, eventually, onOwnDisplay, onPath, ownHome, removeHome, skip, sleep, startWindowManager, truthy } from "./window_driver.mjs";

// A bound, not a speed: a loaded machine with the sanitizer build is slow.
const WINDOW_MS = 60_000;
const SCREEN = [1920, 1080];

const { values: opts } = parseArgs({
  options: {
    stickies: { type: "string" },
    wenlo: { type: "string" },
    dev: { type: "string" },
    automation: { type: "string" },
  },
});

if (!truthy(opts.automation)) skip("the notes program was built without -DWENLO_AUTOMATION=ON (make test turns it on)");
for (const [program, from] of [
  ["Xvfb", "xvfb"],
  ["openbox", "openbox"],
  ["xdotool", "xdotool"],
  ["xprop", "x11-utils"],
  ["xmessage", "x11-utils"],
  ["sqlite3", "sqlite3"],
]) {
  if (!onPath(program)) skip(`${program} is not installed (scripts/setup installs ${from})`);
}
onOwnDisplay("WENLO_STICKIES_DISPLAY", SCREEN);

const scale = Math.max(1, Number(process.env.GDK_SCALE ?? 1) || 1);
const { root, folders, env } = ownHome("wenlo-stickies-");
const database = join(folders.data, "Wenlo", "wenlo.db");
const socket = join(folders.run, "com.dovetrim.wenlo.stickies.sock");

const x = (program, args) => spawnSync(program, args, { env, encoding: "utf8", timeout: 5000 });
const press = () => x("xdotool", ["key", "ctrl+shift+f"]);
const sql = (query) => {
  const run = x("sqlite3", ["-json", "-cmd", ".timeout 5000", database, query]);
  assert.equal(run.status, 0, `${query}: ${run.stderr}`);
  return run.stdout.trim() ? JSON.parse(run.stdout) : [];
};
const dev = (...args) => spawnSync(opts.dev, args, { env, encoding: "utf8", timeout: 30_000 });

// One request on the program's socket, one line back.
function ask(request, path = socket) {
  return new Promise((resolve, reject) => {
    const connection = createConnection({ path });
    let reply = "";
    const timer = setTimeout(() => connection.destroy(new Error(`no answer to ${request}`)), 10_000);
    connection.on("connect", () => connection.write(`${request}\n`));
    connection.on("data", (chunk) => {
      reply += chunk.toString();
      if (reply.includes("\n")) {
        clearTimeout(timer);
        connection.end();
        resolve(reply.slice(0, reply.indexOf("\n")));
      }
    });
    connection.on("error", (error) => {
      clearTimeout(timer);
      reject(error);
    });
  });
}
const windows = async (path = socket) => JSON.parse(await ask("windows", path));
const shown = async () => (await windows()).filter((w) => w.visible);
const shownNotes = async () => (await shown()).map((w) => w.note);

// A notes program of its own; `log()` is what it wrote so far.
function startNotes(environment = env) {
  const child = spawn(opts.stickies, [], { env: environment, stdio: ["ignore", "pipe", "pipe"] });
  let log = "";
  for (const stream of [child.stdout, child.stderr]) stream.on("data", (chunk) => (log += chunk.toString()));
  const exited = new Promise((resolve) => child.once("exit", (code) => resolve(code)));
  return { child, log: () => log, exited };
}

async function stop(program) {
  if (!program || program.child.exitCode !== null) return;
  program.child.kill("SIGTERM");
  const ended = await Promise.race([program.exited, sleep(10_000).then(() => "late")]);
  if (ended === "late") program.child.kill("SIGKILL");
}

let windowManager;
let notes;
let helper;
let helperWindow;

// Focus to another program's window; the notes that are not pinned stand down.
async function focusElsewhere() {
  await activateWindow(env, helperWindow, () => false, WINDOW_MS);
}

async function untilShowing(count, what = `${count} notes showing`) {
  return eventually(what, async () => {
    const now = await shown();
    return now.length === count && now.every((w) => w.ready) ? now : null;
  }, WINDOW_MS);
}

// Every note stands down: focus goes to a note, then elsewhere, until none shows.
async function putAllAway() {
  await explained(eventually("every note put away", async () => {
    const [first] = await shown();
    if (!first) return true;
    await activateWindow(env, first.xid, () => false, WINDOW_MS).catch(() => undefined);
    await focusElsewhere();
    await eventually("the notes gone", async () => (await shown()).length === 0, 3000).catch(() => undefined);
    return (await shown()).length === 0;
  }, 60_000));
}

const NOTE_COLUMNS = "id, workspace_id, owner_id, kind, title, title_edited, content, theme, x, y, width, height, pinned, dismissed, created_at, updated_at";

// Replaces the notes with these: each {id, minute, dismissed, pinned, workspace, geometry}, its
// one line of text "Note <id>" (a page deletes an empty note when it closes).
function seedNotes(seeds) {
  const [user] = sql("SELECT id FROM users LIMIT 1");
  const statements = ["DELETE FROM stickies;"];
  for (const s of seeds) {
    const [gx, gy, gw, gh] = s.geometry ?? ["NULL", "NULL", "NULL", "NULL"];
    const stamp = `2026-03-02T10:${String(s.minute).padStart(2, "0")}:00Z`;
    statements.push(
      `INSERT INTO stickies (${NOTE_COLUMNS}) VALUES ('${s.id}', '${s.workspace}', '${user.id}', 'note', '', 0, '${s.content ?? `Note ${s.id}`}', 'dark', ` +
        `${gx}, ${gy}, ${gw}, ${gh}, ${s.pinned ? 1 : 0}, ${s.dismissed ? 1 : 0}, '${stamp}', '${stamp}');`,
    );
  }
  sql(statements.join("\n"));
}

// What a failed wait leaves behind: the windows, the notes and the program's last words.
async function explained(wait) {
  try {
    return await wait;
  } catch (error) {
    console.log(`# windows: ${JSON.stringify(await windows().catch((e) => e.message))}`);
    console.log(`# notes: ${JSON.stringify(sql("SELECT id, x, y, width, height, pinned, dismissed, content FROM stickies"))}`);
    console.log(`# log: ${notes.log().split("\n").slice(-15).join("\n# ")}`);
    throw error;
  }
}

const noteRow = (id) => sql(`SELECT * FROM stickies WHERE id = '${id}'`)[0];

before(async () => {
  windowManager = await startWindowManager(env);
  // Another program's window to give the focus to; started again should it fail to come up.
  let said = "";
  const startHelper = () => {
    helper = spawn("xmessage", ["-geometry", "+5+5", "helper"], { env, stdio: ["ignore", "ignore", "pipe"] });
    helper.stderr.on("data", (chunk) => (said += chunk.toString()));
  };
  startHelper();
  const lines = (run) => run.stdout?.split("\n").filter(Boolean) ?? [];
  [helperWindow] = await eventually("the helper window", async () => {
    if (helper.exitCode !== null) startHelper();
    const found = lines(x("xdotool", ["search", "--onlyvisible", "--name", "^xmessage$"]));
    if (found.length) return found;
    // A window that asked to be shown while the window manager was still
    // starting can be left unmapped: ask again.
    for (const id of lines(x("xdotool", ["search", "--name", "^xmessage$"]))) x("xdotool", ["windowmap", id]);
    await sleep(200);
    return null;
  }, WINDOW_MS).catch((error) => {
    const search = x("xdotool", ["search", "--name", "xmessage"]);
    console.log(`# xmessage said: ${said}; running: ${helper.exitCode === null}; search: ${search.status} ${search.error ?? ""} ${search.stdout}`);
    console.log(`# ${x("xwininfo", ["-root", "-tree"]).stdout?.split("\n").filter((l) => /xmessage|helper/i.test(l)).join("\n# ")}`);
    throw error;
  });
});

after(async () => {
  await stop(notes);
  helper?.kill();
  windowManager?.kill();
  await removeHome(root);
});

test("a start on an empty data folder makes the database and shows nothing; a second copy leaves", async () => {
  assert.equal(existsSync(join(folders.data, "Wenlo")), false);
  notes = startNotes();
  await eventually("open for business", () => /notes are open for business/.test(notes.log()), BOOT_MS);
  assert.match(notes.log(), new RegExp(`INFO wenlo_stickies: .*notes are open for business path=${database.replace(/[.]/g, "\\.")}`));
  assert.equal(statSync(join(folders.data, "Wenlo")).mode & 0o777, 0o700);
  assert.ok(existsSync(database));
  await eventually("the socket answering", () => ask("windows").then(() => true, () => false), BOOT_MS);
  await sleep(2000);
  assert.deepEqual(await windows(), []);
  assert.equal(x("xdotool", ["search", "--onlyvisible", "--pid", String(notes.child.pid)]).stdout.trim(), "");

  const second = startNotes();
  assert.equal(await second.exited, 0);
  assert.match(second.log(), /INFO wenlo_stickies: .*already running/);
  assert.equal(notes.child.exitCode, null);
  assert.deepEqual(await windows(), []);
});

test("with the hot-key held by another program: the ERROR line naming it, no window, still running", async () => {
  // Another copy with its own session folder and data folder: this one holds the key.
  const other = ownHome("wenlo-stickies-other-");
  const late = startNotes({ ...other.env, DISPLAY: env.DISPLAY, XAUTHORITY: env.XAUTHORITY ?? "" });
  try {
    await eventually("the refusal", () => /ERROR wenlo_stickies: .*the stickies hotkey is already taken by another app/.test(late.log()), BOOT_MS);
    assert.match(late.log(), /shortcut=CmdOrCtrl\+Shift\+F/);
    assert.match(late.log(), /BadAccess/);
    const otherSocket = join(other.folders.run, "com.dovetrim.wenlo.stickies.sock");
    assert.deepEqual(await windows(otherSocket), []);
    assert.equal(late.child.exitCode, null);
  } finally {
    await stop(late);
    rmSync(other.root, { recursive: true, force: true });
  }
});

test("a press on an empty database makes You, a workspace and one note; a second press, or --summon, another", async () => {
  press();
  const [first] = await untilShowing(1, "the first note");
  assert.deepEqual(sql("SELECT display_name FROM users").map((u) => u.display_name), ["You"]);
  assert.ok(sql("SELECT id FROM workspaces").length >= 1);
  assert.deepEqual(sql("SELECT id FROM stickies").map((s) => s.id), [first.note]);
  assert.equal(first.label, "sticky");

  press();
  const two = await untilShowing(2, "a second note");
  assert.equal(sql("SELECT id FROM stickies").length, 2);
  assert.notEqual(two[0].note, two[1].note);

  // A desktop shortcut's stand-in for the hot-key.
  const asked = spawnSync(opts.stickies, ["--summon"], { env, encoding: "utf8", timeout: 30_000 });
  assert.equal(asked.status, 0, asked.stderr);
  await untilShowing(3, "a third note, asked for");
  assert.equal(sql("SELECT id FROM stickies").length, 3);
});

test("put away notes come back newest first from both workspaces; a closed one stays away", async () => {
  await putAllAway();
  const [w1] = sql("SELECT workspace_id FROM stickies LIMIT 1").map((r) => r.workspace_id);
  sql(`INSERT INTO workspaces (id, name, slug, created_at, updated_at) VALUES ('w-second', 'Second', 'second', '2026-03-02T10:00:00Z', '2026-03-02T10:00:00Z')`);
  seedNotes([
    { id: "n-old", minute: 1, workspace: w1 },
    { id: "n-new", minute: 3, workspace: "w-second" },
    { id: "n-mid", minute: 2, workspace: w1, pinned: true },
    { id: "n-closed", minute: 4, workspace: w1, dismissed: true },
  ]);
  press();
  const back = await untilShowing(3, "three notes back");
  assert.deepEqual(back.map((w) => w.note), ["n-new", "n-mid", "n-old"]);
});

test("focus elsewhere puts away the unpinned notes and tells all three; Alt+F4 closes one for good", async () => {
  const before = notes.log().length;
  await activateWindow(env, (await shown())[0].xid, () => false, WINDOW_MS);
  await focusElsewhere();
  await eventually("the pinned note alone", async () => {
    const left = await shownNotes();
    return left.length === 1 && left[0] === "n-mid";
  }, WINDOW_MS);
  assert.match(notes.log().slice(before), /focus left the notes; asked them to stand down.*told=3/);
  for (const id of ["n-new", "n-old"]) assert.equal(noteRow(id).dismissed, 0, id);

  const [pinned] = await shown();
  await activateWindow(env, pinned.xid, () => false, WINDOW_MS);
  x("xdotool", ["key", "alt+F4"]);
  await eventually("the pinned note closed", async () => (await shown()).length === 0 && noteRow("n-mid").dismissed === 1, WINDOW_MS);

  // Every note away: the next press still works, and leaves the closed one away.
  // Standing down saved them: newest first is the order they were put away in.
  const newestFirst = sql("SELECT id FROM stickies WHERE dismissed = 0 ORDER BY updated_at DESC, id").map((r) => r.id);
  press();
  const back = await untilShowing(2, "the two put away");
  assert.deepEqual(back.map((w) => w.note), newestFirst);
});

test("keys held down are one press; two presses 10 ms apart never show a note twice", async () => {
  const count = () => sql("SELECT count(*) AS n FROM stickies")[0].n;
  const before = count();
  for (let i = 0; i < 3; i++) x("xdotool", ["keydown", "ctrl+shift+f"]);
  x("xdotool", ["keyup", "ctrl+shift+f"]);
  await untilShowing(3, "one fresh note");
  // A second summon would come as quickly as the first did.
  await sleep(1500);
  assert.equal(count(), before + 1);
  assert.equal((await shown()).length, 3);

  await putAllAway();
  x("xdotool", ["key", "--delay", "10", "ctrl+shift+f", "ctrl+shift+f"]);
  const summoned = await eventually("both presses done", async () => {
    const now = await shown();
    const away = sql("SELECT id FROM stickies WHERE dismissed = 0").length;
    // One press brings back the two notes put away, the other opens a fresh one.
    return now.length === 3 && away === 3 && now.every((w) => w.ready) ? now : null;
  }, WINDOW_MS);
  const ids = summoned.map((w) => w.note);
  assert.equal(new Set(ids).size, ids.length, JSON.stringify(ids));
});

test("with NumLock on, a press is still one press", async () => {
  await putAllAway();
  const count = () => sql("SELECT count(*) AS n FROM stickies")[0].n;
  const [w1] = sql("SELECT id FROM workspaces WHERE id <> 'w-second' LIMIT 1").map((r) => r.id);
  seedNotes([{ id: "n-one", minute: 5, workspace: w1 }]);
  x("xdotool", ["key", "Num_Lock"]);
  try {
    press();
    const [back] = await untilShowing(1, "the note with NumLock on");
    assert.equal(back.note, "n-one");
    press();
    await untilShowing(2, "a fresh note with NumLock on");
    assert.equal(count(), 2);
  } finally {
    x("xdotool", ["key", "Num_Lock"]);
  }
});

test("saved frames are kept on the screen, and a moved note comes back where it was", async () => {
  await putAllAway();
  const [w1] = sql("SELECT id FROM workspaces WHERE id <> 'w-second' LIMIT 1").map((r) => r.id);
  seedNotes([
    { id: "n-small", minute: 2, workspace: w1, geometry: [10, 10, 200, 200] },
    { id: "n-far", minute: 1, workspace: w1, geometry: [5000, 300, 420 * scale, 420 * scale] },
  ]);
  press();
  await untilShowing(2, "both notes");
  const frames = await eventually("both placed", async () => {
    const now = await shown();
    const small = now.find((w) => w.note === "n-small");
    const far = now.find((w) => w.note === "n-far");
    return small?.x === 18 && far?.x === SCREEN[0] * scale - 18 - far.width ? { small, far } : null;
  }, WINDOW_MS).catch(async (error) => {
    console.log(JSON.stringify(await shown()));
    throw error;
  });
  assert.deepEqual([frames.small.x, frames.small.y, frames.small.width, frames.small.height], [18, 18, 340 * scale, 340 * scale]);
  assert.equal(frames.far.y, 300);

  // Moved by hand: the page saves where it went; put away and summoned, it is there again.
  // A move asked for while the window manager still settles the window can be lost: ask until it moved.
  await explained(eventually("the note moved", async () => {
    const now = (await shown()).find((w) => w.note === "n-small");
    if (now.x !== 18) return true;
    x("xdotool", ["windowmove", String(frames.small.xid), "700", "500"]);
    await sleep(500);
    return false;
  }, WINDOW_MS));
  const moved = await explained(eventually("the move saved", () => {
    const row = noteRow("n-small");
    return row.x !== 18 && row.x !== 10 ? row : null;
  }, WINDOW_MS));
  await putAllAway();
  press();
  await untilShowing(2, "both back");
  const again = (await shown()).find((w) => w.note === "n-small");
  assert.deepEqual([again.x, again.y], [moved.x, moved.y]);
});

test("a drag by the header moves a note and saves its place; Escape closes a note for good", async () => {
  await putAllAway();
  const [w1] = sql("SELECT id FROM workspaces WHERE id <> 'w-second' LIMIT 1").map((r) => r.id);
  seedNotes([
    { id: "n-drag", minute: 2, workspace: w1, geometry: [300 * scale, 200 * scale, 420 * scale, 420 * scale] },
    { id: "n-esc", minute: 1, workspace: w1, geometry: [900 * scale, 200 * scale, 420 * scale, 420 * scale] },
  ]);
  press();
  await untilShowing(2, "both notes");
  const start = (await shown()).find((w) => w.note === "n-drag");
  // The grip at the header's left, 10 px shadow margin and 12 px padding in.
  const [gx, gy] = [start.x + 30 * scale, start.y + 30 * scale];
  const dragged = await explained(eventually("the note dragged", async () => {
    const now = (await shown()).find((w) => w.note === "n-drag");
    if (now.x !== start.x || now.y !== start.y) return now;
    await activateWindow(env, now.xid, () => false, WINDOW_MS);
    x("xdotool", ["mousemove", String(gx), String(gy), "mousedown", "1"]);
    for (let step = 1; step <= 5; step++) {
      x("xdotool", ["mousemove", String(gx + 30 * step), String(gy + 20 * step)]);
      await sleep(50);
    }
    x("xdotool", ["mouseup", "1"]);
    await sleep(500);
    return null;
  }, WINDOW_MS));
  await explained(eventually("the dragged place saved", async () => {
    const now = (await shown()).find((w) => w.note === "n-drag");
    const row = noteRow("n-drag");
    return row.x === now.x && row.y === now.y && row.x !== start.x;
  }, WINDOW_MS));
  assert.ok(dragged.x > start.x && dragged.y > start.y, JSON.stringify({ start, dragged }));

  const esc = (await shown()).find((w) => w.note === "n-esc");
  await activateWindow(env, esc.xid, () => false, WINDOW_MS);
  x("xdotool", ["key", "Escape"]);
  await explained(eventually("closed for good", async () => noteRow("n-esc").dismissed === 1 && !(await shownNotes()).includes("n-esc"), WINDOW_MS));
  assert.deepEqual(await shownNotes(), ["n-drag"]);
});

test("typing files a task; a pinned note loses the line of a task deleted elsewhere", async () => {
  await putAllAway();
  // The notes file into the open workspace's first project.
  const boot = dev("call", database, "bootstrap");
  assert.equal(boot.status, 0, boot.stderr);
  const w1 = JSON.parse(boot.stdout).workspace.id;
  const made = dev("call", database, "create_project", JSON.stringify({ workspaceId: w1, name: "Home" }));
  assert.equal(made.status, 0, made.stderr);
  seedNotes([{ id: "n-typed", minute: 6, workspace: w1, pinned: true, content: "" }]);
  press();
  const [note] = await untilShowing(1, "the note to type in");
  await activateWindow(env, note.xid, () => false, WINDOW_MS);
  // The page puts the caret in its box once its window has the focus.
  await eventually("the note focused", async () => (await shown())[0]?.focused, WINDOW_MS);
  await sleep(300);
  const typedAt = Date.now();
  x("xdotool", ["type", "--delay", "20", "Water the plants"]);
  // On a busy machine a first key can still land before the caret does.
  const filed = await explained(eventually("the task filed", () => sql(`SELECT id FROM issues WHERE title LIKE '%ater the plants'`)[0], WINDOW_MS));
  console.log(`# typed to filed: ${Date.now() - typedAt} ms`);
  await eventually("the note saved with its task", () => (noteRow("n-typed").content + noteRow("n-typed").boxes).includes(filed.id) || null, WINDOW_MS)
    .catch(() => undefined);

  await focusElsewhere();
  const deleted = dev("call", database, "delete_issue", JSON.stringify({ id: filed.id }));
  assert.equal(deleted.status, 0, deleted.stderr);
  const deletedAt = Date.now();
  await eventually("the line gone from the note", () => !noteRow("n-typed").content.includes("the plants") || null, WINDOW_MS);
  console.log(`# deleted to gone: ${Date.now() - deletedAt} ms`);
  assert.deepEqual(await shownNotes(), ["n-typed"], "pinned, it stayed");
  await activateWindow(env, note.xid, () => false, WINDOW_MS);
  x("xdotool", ["key", "alt+F4"]);
  await eventually("the pinned note closed", async () => (await shown()).length === 0, WINDOW_MS);
});

test("a note put away while its save waits on the database: off the screen at once, saved, the program and the other notes run on", async () => {
  await putAllAway();
  const [w1] = sql("SELECT id FROM workspaces WHERE id <> 'w-second' LIMIT 1").map((r) => r.id);
  // The notes share one web process: the pinned one lives on in it after the other's window ends.
  seedNotes([
    { id: "n-waits", minute: 7, workspace: w1 },
    { id: "n-stays", minute: 6, workspace: w1, pinned: true },
  ]);
  press();
  const both = await untilShowing(2, "both notes");
  const note = both.find((w) => w.note === "n-waits");
  const other = both.find((w) => w.note === "n-stays");
  await activateWindow(env, note.xid, () => false, WINDOW_MS);
  // Another program holds the database's write lock: the note's save waits for it.
  const holder = spawn("sqlite3", [database], { env, stdio: ["pipe", "ignore", "ignore"] });
  holder.stdin.write("BEGIN EXCLUSIVE;\nSELECT 1;\n");
  try {
    await sleep(300);
    x("xdotool", ["type", "--delay", "20", " more"]);
    // The save goes out 600 ms after the last key and then waits; Escape closes the note meanwhile.
    await sleep(1000);
    x("xdotool", ["key", "Escape"]);
    await explained(eventually("the note off the screen", async () => !(await shownNotes()).includes("n-waits"), WINDOW_MS));
  } finally {
    holder.stdin.end("COMMIT;\n.quit\n");
  }
  await explained(eventually("saved and closed for good", () => {
    const row = noteRow("n-waits");
    return row.dismissed === 1 && row.content.includes("more");
  }, WINDOW_MS));
  // Its window ends once the page has been quiet a while; the program runs on.
  await sleep(3000);
  assert.equal(notes.child.exitCode, null);
  assert.doesNotMatch(notes.log(), /AddressSanitizer|runtime error|CRITICAL/);
  assert.deepEqual(await shownNotes(), ["n-stays"]);
  await activateWindow(env, other.xid, () => false, WINDOW_MS);
  await eventually("the other note focused", async () => (await shown())[0]?.focused, WINDOW_MS);
  await sleep(300);
  x("xdotool", ["type", "--delay", "20", " still"]);
  await explained(eventually("the other note saved", () => noteRow("n-stays").content.includes("still"), WINDOW_MS));
  x("xdotool", ["key", "alt+F4"]);
  await eventually("the other note closed", async () => (await shown()).length === 0, WINDOW_MS);

  const [w] = sql("SELECT workspace_id FROM stickies LIMIT 1").map((r) => r.workspace_id);
  seedNotes([{ id: "n-after", minute: 8, workspace: w }]);
  press();
  await untilShowing(1, "the next press still answered");
});

test("ten notes brought back by one press", async () => {
  await putAllAway();
  const [w1] = sql("SELECT id FROM workspaces WHERE id <> 'w-second' LIMIT 1").map((r) => r.id);
  seedNotes(Array.from({ length: 10 }, (_, i) => ({ id: `n-ten-${i}`, minute: 10 + i, workspace: w1 })));
  const pressedAt = Date.now();
  press();
  await untilShowing(10, "ten notes mapped and ready");
  console.log(`# ten notes mapped and ready: ${Date.now() - pressedAt} ms after the press`);
  // A web process per note was most of what this cost: they share one.
  assert.equal(childrenNamed(notes.child.pid, "WebKitWebProces").length, 1);
});

// The process ids of a process's children of that name (as the kernel shortens it).
function childrenNamed(parent, name) {
  const found = [];
  for (const pid of readdirSync("/proc").filter((p) => /^\d+$/.test(p))) {
    try {
      // pid (comm) state ppid ...: the name may hold spaces, the fields after it do not.
      const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
      const comm = stat.slice(stat.indexOf("(") + 1, stat.lastIndexOf(")"));
      const ppid = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
      if (ppid === parent && comm === name) found.push(Number(pid));
    } catch {
      // gone meanwhile
    }
  }
  return found;
}

// The notes programs running in this test's session, by their process ids.
function notesProcesses() {
  const found = [];
  for (const pid of readdirSync("/proc").filter((p) => /^\d+$/.test(p))) {
    try {
      if (readlinkSync(`/proc/${pid}/exe`) !== opts.stickies) continue;
      if (readFileSync(`/proc/${pid}/environ`, "utf8").split("\0").includes(`XDG_RUNTIME_DIR=${folders.run}`)) found.push(Number(pid));
    } catch {
      // gone meanwhile, or not ours to read
    }
  }
  return found;
}

test("wenlo started and quit three times leaves one notes program", async () => {
  await stop(notes);
  await eventually("no notes program", () => notesProcesses().length === 0, WINDOW_MS);
  for (let i = 0; i < 3; i++) {
    const desk = spawn(opts.wenlo, [], { env, stdio: "ignore" });
    await eventually("the notes program started", () => notesProcesses().length >= 1 && existsSync(socket), BOOT_MS);
    await eventually("the notes answering", () => ask("windows").then(() => true, () => false), BOOT_MS);
    desk.kill("SIGTERM");
    await new Promise((resolve) => (desk.exitCode !== null ? resolve() : desk.once("exit", resolve)));
  }
  // Copies started by the later starts leave at once.
  await eventually("one notes program", () => notesProcesses().length === 1, BOOT_MS);
  const [survivor] = notesProcesses();
  process.kill(survivor, "SIGTERM");
  await eventually("the notes program ended", () => notesProcesses().length === 0, WINDOW_MS);
});
