// Notes' windows of the desktop program on a virtual display with a window
// manager (openbox), driven through WebKitWebDriver from the main window:
// a new note is a frameless "Wenlo Sticky" window above the others, out of
// the taskbar and on every desktop; a second one is placed clear of the
// first; one note opened again is the same window, and every page hears
// it; focus given to another
// program's window sends the unpinned notes away.
//
//   node sticky_windows.mjs --wenlo <program> --out <dir> --automation <ON|OFF>
//
// Exits 77 (skipped) with the reason when something it needs is missing.
import assert from "node:assert/strict";
import { spawn, spawnSync } from "node:child_process";
import { after, before, test } from "node:test";
import { join } from "node:path";
import { parseArgs } from "node:util";
import { activateWindow, driveProgram, eventually, onOwnDisplay, onPath, ownHome, removeHome, skip, sleep, startWindowManager, truthy } from "./window_driver.mjs";

const WINDOW_MS = 10_000;

const { values: opts } = parseArgs({
  options: { wenlo: { type: "string" }, out: { type: "string" }, automation: { type: "string" } },
});

if (!truthy(opts.automation)) skip("wenlo was built without -DWENLO_AUTOMATION=ON (make test turns it on)");
for (const [program, from] of [
  ["Xvfb", "xvfb"],
  ["WebKitWebDriver", "webkit2gtk-driver"],
  ["openbox", "openbox"],
  ["xdotool", "xdotool"],
  ["xprop", "x11-utils"],
  ["sqlite3", "sqlite3"],
]) {
  if (!onPath(program)) skip(`${program} is not installed (scripts/setup installs ${from})`);
}
onOwnDisplay("WENLO_STICKY_DISPLAY");

const { root, folders, env } = ownHome("wenlo-sticky-");
const database = join(folders.data, "Wenlo", "wenlo.db");
const x = (program, args) => spawnSync(program, args, { env, encoding: "utf8", timeout: 5000 });
const stickyWindows = () =>
  x("xdotool", ["search", "--onlyvisible", "--name", "^Wenlo Sticky$"]).stdout.split("\n").filter(Boolean);
const allStickyWindows = () => x("xdotool", ["search", "--name", "^Wenlo Sticky$"]).stdout.split("\n").filter(Boolean);
const noteIds = () => x("sqlite3", ["-cmd", ".timeout 5000", database, "SELECT id FROM stickies ORDER BY created_at"]).stdout.split("\n").filter(Boolean);
const states = (id) => x("xprop", ["-id", id, "_NET_WM_STATE"]).stdout;

let windowManager;
let program;
let programLog = "";
const invoke = (command, args) => program.invoke(command, args);

before(async () => {
  windowManager = await startWindowManager(env);
  program = await driveProgram(opts.wenlo, env, (text) => (programLog += text));
});

after(async () => {
  await program?.stop();
  windowManager?.kill();
  await removeHome(root);
});

test("a new note is a frameless window above the others, out of the taskbar, on every desktop", async () => {
  const opened = await invoke("new_sticky");
  assert.deepEqual(opened, { ok: true, value: null });
  const [id] = await eventually("the note's window", () => (stickyWindows().length === 1 ? stickyWindows() : null), WINDOW_MS);
  const state = await eventually("its states", () => {
    const s = states(id);
    return s.includes("_NET_WM_STATE_ABOVE") && s.includes("_NET_WM_STATE_SKIP_TASKBAR") ? s : null;
  }, WINDOW_MS);
  // On every desktop: openbox says so with the desktop "all" rather than a state.
  const desktop = x("xprop", ["-id", id, "_NET_WM_DESKTOP"]).stdout;
  assert.ok(state.includes("_NET_WM_STATE_STICKY") || desktop.includes("= 4294967295"), state + desktop);
  assert.match(x("xprop", ["-id", id, "_MOTIF_WM_HINTS"]).stdout, /0x2, 0x0, 0x0/, "no frame or title bar");
  assert.match(x("xprop", ["-id", id, "_NET_WM_ICON"]).stdout, /Icon \(128 x 128\)/, "the program's icon");
});

test("a second note is placed 28 pixels clear of the first", async () => {
  assert.deepEqual(await invoke("new_sticky"), { ok: true, value: null });
  await eventually("two note windows", () => stickyWindows().length === 2, WINDOW_MS);
  const frames = (await invoke("visible_sticky_windows")).value;
  assert.equal(frames.length, 2);
  const [a, b] = frames;
  // Frames are physical pixels: the 420-pixel note is twice that under GDK_SCALE=2.
  const scale = Number(env.GDK_SCALE ?? 1) || 1;
  assert.deepEqual([a.width, a.height], [420 * scale, 420 * scale]);
  const apart =
    b.x >= a.x + a.width + 28 || a.x >= b.x + b.width + 28 || b.y >= a.y + a.height + 28 || a.y >= b.y + b.height + 28;
  assert.ok(apart, JSON.stringify(frames));
});

test("a note opened again is brought back in its own window, and every page hears it", async () => {
  const frames = (await invoke("visible_sticky_windows")).value;
  const windows = allStickyWindows().sort();
  assert.equal(windows.length, 2);
  // The main page counts the news as each note's page does.
  await program.inPageAsync(
    `const done = arguments[arguments.length - 1];
     window.__attention = 0;
     window.__WENLO_SHELL__.listen("sticky-attention", () => window.__attention++).then(() => done(true));`,
  );
  const ids = noteIds();
  assert.equal(ids.length, 2);
  for (const [i, id] of ids.entries()) {
    assert.deepEqual(await invoke("reopen_sticky", { id }), { ok: true, value: null });
    await eventually(`the news of note ${i + 1} opened again`, () => program.inPage("return window.__attention").then((n) => n === i + 1), WINDOW_MS);
  }
  assert.deepEqual(allStickyWindows().sort(), windows, "no window made or lost");
  assert.deepEqual(noteIds(), ids, "no note made");
  const sortKey = (f) => `${f.x},${f.y}`;
  const after = (await invoke("visible_sticky_windows")).value;
  assert.deepEqual(after.sort((a, b) => sortKey(a).localeCompare(sortKey(b))), frames.sort((a, b) => sortKey(a).localeCompare(sortKey(b))), "where they were");
});

test("focus given to another program's window sends the unpinned notes away", async () => {
  const helper = spawn("xmessage", ["-geometry", "+5+5", "helper"], { env, stdio: "ignore" });
  try {
    const [id] = await eventually("the helper window", () => {
      const found = x("xdotool", ["search", "--onlyvisible", "--name", "^xmessage$"]).stdout.split("\n").filter(Boolean);
      return found.length ? found : null;
    }, WINDOW_MS);
    // A note can go away while it is being activated (the focus it had a
    // moment ago has already left): that ends the wait as well.
    const activate = (window, gone = () => false) => activateWindow(env, window, gone, WINDOW_MS);
    // A note hears its focus only once its page has started, which a
    // sanitizer build takes a while to do: the focus goes to a note and away
    // again until they have gone.
    await eventually("the notes gone", async () => {
      const [note] = stickyWindows();
      if (!note) return true;
      await activate(note, () => !stickyWindows().includes(note));
      await activate(id);
      await sleep(1000);
      return stickyWindows().length === 0;
    }, 30_000).catch((error) => {
      console.log(programLog.split("\n").filter((l) => /stand down|frontend/.test(l)).join("\n"));
      throw error;
    });
    assert.match(programLog, /focus left the notes; asked them to stand down.*told=2/);
  } finally {
    helper.kill();
  }
});
