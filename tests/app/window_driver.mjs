// What the tests of the desktop program's real windows share: skipping with
// a reason, a home of the test's own, waiting on a condition, and a
// WebKitWebDriver session whose web view is the program's main window.
import assert from "node:assert/strict";
import { spawn, spawnSync } from "node:child_process";
import { chmodSync, mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";

export const SKIPPED = 77;
const OWN_DISPLAY = fileURLToPath(new URL("../support/own-display", import.meta.url));
export const BOOT_MS = 30_000; // a sanitizer build starts slowly

export function skip(reason) {
  console.log(`SKIPPED: ${reason}`);
  process.exit(SKIPPED);
}

export const onPath = (program) => spawnSync("sh", ["-c", 'command -v "$1"', "sh", program]).status === 0;
export const truthy = (flag) => ["on", "1", "yes", "true"].includes(String(flag ?? "").toLowerCase());

// Runs this very script again on a display of its own, unless it already
// is; under GDK_SCALE the screen is as many times larger.
export function onOwnDisplay(marker, [width, height] = [1600, 1000]) {
  if (process.env[marker]) return;
  const scale = Math.max(1, Number(process.env.GDK_SCALE ?? 1) || 1);
  const screen = `${width * scale}x${height * scale}x24`;
  const run = spawnSync(OWN_DISPLAY, ["-screen", screen, process.execPath, ...process.argv.slice(1)], {
    stdio: "inherit",
    env: { ...process.env, [marker]: "1" },
  });
  process.exit(run.status ?? 1);
}

// A home, data folder and session folder of the test's own.
export function ownHome(prefix) {
  const root = mkdtempSync(join(tmpdir(), prefix));
  const folders = Object.fromEntries(["home", "data", "config", "cache", "run"].map((name) => [name, join(root, name)]));
  for (const folder of Object.values(folders)) mkdirSync(folder, { recursive: true });
  chmodSync(folders.run, 0o700);
  const env = {
    ...process.env,
    HOME: folders.home,
    XDG_DATA_HOME: folders.data,
    XDG_CONFIG_HOME: folders.config,
    XDG_CACHE_HOME: folders.cache,
    XDG_RUNTIME_DIR: folders.run,
    NO_COLOR: "1",
    NO_AT_BRIDGE: "1",
    // The toolkit's own allocations outlive the program; they are not ours to chase here.
    ASAN_OPTIONS: "detect_leaks=0",
  };
  return { root, folders, env };
}

// Removes a test's home once WebKit's helper processes, which can still be
// writing their caches as they exit, have let go of it.
export async function removeHome(root) {
  await sleep(500);
  try {
    rmSync(root, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
  } catch (error) {
    console.log(`# left behind: ${root} (${error.message})`);
  }
}

// openbox on the display, once it has taken charge of the screen.
export async function startWindowManager(env) {
  const manager = spawn("openbox", [], { env, stdio: "ignore" });
  const managing = () =>
    spawnSync("xprop", ["-root", "_NET_SUPPORTING_WM_CHECK"], { env, encoding: "utf8", timeout: 5000 }).stdout?.includes("window id");
  await eventually("the window manager", managing, 10_000);
  return manager;
}

function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

export async function eventually(what, check, ms) {
  const deadline = Date.now() + ms;
  let last;
  while (Date.now() < deadline) {
    last = await check();
    if (last) return last;
    await sleep(50);
  }
  assert.fail(`${what} did not happen within ${ms} ms (last: ${JSON.stringify(last)})`);
}

// Gives the X window the focus, trying again until it has it; `gone` ends
// the wait early (a note can go away while it is being activated).
export function activateWindow(env, window, gone = () => false, ms = 10_000) {
  const active = () => spawnSync("xdotool", ["getactivewindow"], { env, encoding: "utf8", timeout: 5000 }).stdout?.trim();
  return eventually(`window ${window} active`, () => {
    if (gone()) return true;
    // --sync waits for the window to be active, forever if it went away.
    spawnSync("xdotool", ["windowactivate", "--sync", String(window)], { env, timeout: 2000 });
    return gone() || active() === String(window);
  }, ms);
}

// Starts the driver, which starts `wenlo --automation`, and waits for the
// main page to boot. `output` receives what the driver and the program write.
export async function driveProgram(wenlo, env, output = null) {
  const port = await freePort();
  const base = `http://127.0.0.1:${port}`;
  const driver = spawn("WebKitWebDriver", [`--port=${port}`], { env, stdio: ["ignore", output ? "pipe" : "inherit", output ? "pipe" : "inherit"] });
  if (output) for (const stream of [driver.stdout, driver.stderr]) stream.on("data", (chunk) => output(chunk.toString()));
  let session;
  const webdriver = async (method, path, body) => {
    const response = await fetch(base + path, {
      method,
      headers: { "content-type": "application/json" },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const answer = await response.json();
    if (!response.ok) throw new Error(`${method} ${path}: ${answer.value?.error}: ${answer.value?.message}`);
    return answer.value;
  };
  const inPage = (script, args = []) => webdriver("POST", `/session/${session}/execute/sync`, { script, args });
  const inPageAsync = (script, args = []) => webdriver("POST", `/session/${session}/execute/async`, { script, args });
  // A command through the page's own bridge: {ok, value} or {ok: false, error}.
  const invoke = (command, args = {}) =>
    inPageAsync(
      `const done = arguments[arguments.length - 1];
       window.__WENLO_SHELL__.invoke(arguments[0], arguments[1]).then(
         (value) => done({ ok: true, value }),
         (error) => done({ ok: false, error }));`,
      [command, args],
    );
  await eventually("the driver listening", () => fetch(`${base}/status`).then((r) => r.ok, () => false), 10_000);
  const created = await webdriver("POST", "/session", {
    capabilities: {
      alwaysMatch: {
        "webkitgtk:browserOptions": { binary: wenlo, args: ["--automation"] },
        timeouts: { script: 10_000, pageLoad: 2_000 },
      },
    },
  });
  session = created.sessionId;
  await eventually(
    "the main page booting",
    () => inPage(`return document.body?.classList.contains("app-ready") ?? false`).catch(() => false),
    BOOT_MS,
  );
  const stop = async () => {
    if (session) await webdriver("DELETE", `/session/${session}`).catch(() => undefined);
    driver.kill();
    // A WebKit helper still holding the driver's output must not keep this test alive.
    for (const stream of [driver.stdout, driver.stderr]) stream?.destroy();
    driver.unref();
  };
  return { webdriver, session: () => session, inPage, inPageAsync, invoke, stop };
}
