// The desktop program's real window on a virtual display, driven through
// WebKitWebDriver: the page boots from the database, the page policy holds,
// a change made by another process reaches the screen, and a call the
// program does not know gets the shell's own failure.
//
//   node window_smoke.mjs --wenlo <program> --dev <wenlo-dev> --out <dir> --automation <ON|OFF>
//
// Exits 77 (skipped) with the reason when the program was built without the
// automation switch or Xvfb or the driver is missing.
import assert from "node:assert/strict";
import { spawn, spawnSync } from "node:child_process";
import { chmodSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { parseArgs } from "node:util";

const SKIPPED = 77;
const BOOT_MS = 30_000; // a sanitizer build starts slowly
const OUTSIDE_CHANGE_MS = 3_000;

const { values: opts } = parseArgs({
  options: { wenlo: { type: "string" }, dev: { type: "string" }, out: { type: "string" }, automation: { type: "string" } },
});

function skip(reason) {
  console.log(`SKIPPED: ${reason}`);
  process.exit(SKIPPED);
}

const onPath = (program) => spawnSync("sh", ["-c", 'command -v "$1"', "sh", program]).status === 0;
const truthy = (flag) => ["on", "1", "yes", "true"].includes(String(flag ?? "").toLowerCase());

if (!truthy(opts.automation)) skip("wenlo was built without -DWENLO_AUTOMATION=ON (make test turns it on)");
if (!onPath("xvfb-run")) skip("xvfb-run is not installed (scripts/setup installs xvfb)");
if (!onPath("WebKitWebDriver")) skip("WebKitWebDriver is not installed (scripts/setup installs webkit2gtk-driver)");

// Always on a display of our own, so that a desktop session sees nothing.
if (!process.env.WENLO_SMOKE_DISPLAY) {
  const run = spawnSync("xvfb-run", ["-a", "-s", "-screen 0 1600x1000x24", process.execPath, ...process.argv.slice(1)], {
    stdio: "inherit",
    env: { ...process.env, WENLO_SMOKE_DISPLAY: "1" },
  });
  process.exit(run.status ?? 1);
}

// A home, data folder and session folder of the test's own.
const root = mkdtempSync(join(tmpdir(), "wenlo-window-"));
const folders = Object.fromEntries(["home", "data", "config", "cache", "run"].map((name) => [name, join(root, name)]));
for (const folder of Object.values(folders)) mkdirSync(folder, { recursive: true });
chmodSync(folders.run, 0o700);
const database = join(folders.data, "Wenlo", "wenlo.db");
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

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function eventually(what, check, ms) {
  const deadline = Date.now() + ms;
  let last;
  while (Date.now() < deadline) {
    last = await check();
    if (last) return last;
    await sleep(50);
  }
  assert.fail(`${what} did not happen within ${ms} ms (last: ${JSON.stringify(last)})`);
}

let driver;
let base;
let session;

async function webdriver(method, path, body) {
  const response = await fetch(base + path, {
    method,
    headers: { "content-type": "application/json" },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const answer = await response.json();
  if (!response.ok) throw new Error(`${method} ${path}: ${answer.value?.error}: ${answer.value?.message}`);
  return answer.value;
}

const inPage = (script, args = []) => webdriver("POST", `/session/${session}/execute/sync`, { script, args });
const inPageAsync = (script, args = []) => webdriver("POST", `/session/${session}/execute/async`, { script, args });
const currentUrl = () => webdriver("GET", `/session/${session}/url`);

// A command through the page's own bridge: {ok, value} or {ok: false, error}.
const invoke = (command, args = {}) =>
  inPageAsync(
    `const done = arguments[arguments.length - 1];
     window.__WENLO_SHELL__.invoke(arguments[0], arguments[1]).then(
       (value) => done({ ok: true, value }),
       (error) => done({ ok: false, error }));`,
    [command, args],
  );

before(async () => {
  const port = await freePort();
  base = `http://127.0.0.1:${port}`;
  driver = spawn("WebKitWebDriver", [`--port=${port}`], { env, stdio: ["ignore", "inherit", "inherit"] });
  await eventually("the driver listening", () => fetch(`${base}/status`).then((r) => r.ok, () => false), 10_000);
  const created = await webdriver("POST", "/session", {
    capabilities: {
      alwaysMatch: {
        "webkitgtk:browserOptions": { binary: opts.wenlo, args: ["--automation"] },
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
});

after(async () => {
  if (session) await webdriver("DELETE", `/session/${session}`).catch(() => undefined);
  driver?.kill();
  // WebKit's helper processes can still be writing their caches as they exit.
  rmSync(root, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
});

test("the window shows the front-end's main page, booted", async () => {
  assert.equal(await currentUrl(), "wenlo://app/index.html");
  assert.equal(await inPage(`return document.querySelector("#app.app-failed") === null`), true, "no start failure");
});

test("the workspace that bootstrap answers is drawn", async () => {
  const boot = await invoke("bootstrap");
  assert.equal(boot.ok, true, JSON.stringify(boot));
  const name = boot.value.workspace.name;
  assert.ok(name, "the first run names its workspace");
  assert.ok((await inPage(`return document.body.innerText`)).includes(name));
});

test("an inline script put into the page does not run", async () => {
  const outcome = await inPageAsync(`
    const done = arguments[arguments.length - 1];
    let refused = false;
    document.addEventListener("securitypolicyviolation", () => { refused = true; }, { once: true });
    const script = document.createElement("script");
    script.textContent = "window.__inlineRan = true;";
    document.head.append(script);
    setTimeout(() => done({ ran: window.__inlineRan === true, refused }), 300);`);
  assert.deepEqual(outcome, { ran: false, refused: true });
});

test("navigation to an https address is refused", async (t) => {
  const ways = [
    { name: "by the driver", go: (url) => webdriver("POST", `/session/${session}/url`, { url }).catch(() => undefined) },
    { name: "by the page", go: (url) => inPage(`location.assign(arguments[0])`, [url]) },
  ];
  for (const way of ways) {
    await t.test(way.name, async () => {
      await inPage(`window.__stayed = true`);
      await way.go("https://example.com/");
      await sleep(500);
      assert.equal(await currentUrl(), "wenlo://app/index.html");
      assert.equal(await inPage(`return window.__stayed === true`), true, "the page was not replaced");
    });
  }
});

test("a task filed by another process appears within three seconds", async () => {
  const boot = await invoke("bootstrap");
  const teamId = boot.value.activeTeam ?? boot.value.teams[0].id;
  const title = `Filed from outside ${process.pid}`;
  const args = JSON.stringify({ args: { workspaceId: boot.value.workspace.id, teamId, title } });
  const filed = spawnSync(opts.dev, ["call", database, "create_issue", args], { env, encoding: "utf8" });
  assert.equal(filed.status, 0, filed.stdout + filed.stderr);
  const started = Date.now();
  await eventually("the new task on screen", () => inPage(`return document.body.innerText.includes(arguments[0])`, [title]), OUTSIDE_CHANGE_MS);
  console.log(`# the outside task showed after ${Date.now() - started} ms`);
});

test("a command the program does not know gets the shell's plain failure", async () => {
  assert.deepEqual(await invoke("no_such_command"), { ok: false, error: "Command no_such_command not found" });
});

test("a screenshot of the window is written", async () => {
  // The sidebar draws from reads of its own, slower under the sanitizer build.
  await eventually("the sidebar drawn", () => inPage(`return document.querySelectorAll(".sidebar .side-row-label").length > 0`), 10_000);
  // The first run's reveal plays for a few seconds.
  await eventually("the reveal played", () => inPage(`return document.getAnimations().every((a) => a.playState !== "running")`), 15_000);
  const png = Buffer.from(await webdriver("GET", `/session/${session}/screenshot`), "base64");
  assert.deepEqual([...png.subarray(1, 4)], [...Buffer.from("PNG")]);
  mkdirSync(opts.out, { recursive: true });
  const file = join(opts.out, "main-window.png");
  writeFileSync(file, png);
  console.log(`# screenshot: ${file}`);
});
