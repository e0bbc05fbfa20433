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
import { spawnSync } from "node:child_process";
import { mkdirSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { parseArgs } from "node:util";
import { driveProgram, eventually, onOwnDisplay, onPath, ownHome, skip, sleep, truthy } from "./window_driver.mjs";

// Only a limit for a change that never shows: the watcher's own timing is
// checked with its injected interval; here the time it took is only reported,
// since a busy machine slows the sanitizer build by seconds.
const OUTSIDE_CHANGE_MS = 30_000;

const { values: opts } = parseArgs({
  options: { wenlo: { type: "string" }, dev: { type: "string" }, out: { type: "string" }, automation: { type: "string" } },
});

if (!truthy(opts.automation)) skip("wenlo was built without -DWENLO_AUTOMATION=ON (make test turns it on)");
if (!onPath("Xvfb")) skip("Xvfb is not installed (scripts/setup installs xvfb)");
if (!onPath("WebKitWebDriver")) skip("WebKitWebDriver is not installed (scripts/setup installs webkit2gtk-driver)");

// Always on a display of our own, so that a desktop session sees nothing.
onOwnDisplay("WENLO_SMOKE_DISPLAY");

const { root, folders, env } = ownHome("wenlo-window-");
const database = join(folders.data, "Wenlo", "wenlo.db");

let program;
const webdriver = (...args) => program.webdriver(...args);
const session = () => program.session();
const inPage = (...args) => program.inPage(...args);
const inPageAsync = (...args) => program.inPageAsync(...args);
const invoke = (...args) => program.invoke(...args);
const currentUrl = () => webdriver("GET", `/session/${session()}/url`);

before(async () => {
  program = await driveProgram(opts.wenlo, env);
});

after(async () => {
  await program?.stop();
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
    { name: "by the driver", go: (url) => webdriver("POST", `/session/${session()}/url`, { url }).catch(() => undefined) },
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

test("a task filed by another process appears", async () => {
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
  const png = Buffer.from(await webdriver("GET", `/session/${session()}/screenshot`), "base64");
  assert.deepEqual([...png.subarray(1, 4)], [...Buffer.from("PNG")]);
  mkdirSync(opts.out, { recursive: true });
  const file = join(opts.out, "main-window.png");
  writeFileSync(file, png);
  console.log(`# screenshot: ${file}`);
});

// The window at its smallest and at a common size, in each theme: nothing
// scrolls sideways, and the selects are the page's own controls, not the
// toolkit's buttons drawn inside the page's pill.
test("at 1040×700 and 1400×900, in each theme, the window fits and draws its own selects", async () => {
  mkdirSync(opts.out, { recursive: true });
  for (const [width, height] of [[1040, 700], [1400, 900]]) {
    await webdriver("POST", `/session/${session()}/window/rect`, { width, height });
    await eventually(`the page at ${width} wide`, () => inPage(`return window.innerWidth <= ${width} && window.innerWidth > ${width} - 40`), 10_000);
    for (const theme of ["light", "dark", "paper"]) {
      await inPage(`document.body.classList.toggle("theme-dark", ${theme === "dark"}); document.body.classList.toggle("theme-paper", ${theme === "paper"}); return true`);
      await sleep(100);
      const fit = await inPage(`return {
        sideways: document.documentElement.scrollWidth - window.innerWidth,
        selects: [...document.querySelectorAll(".filter-select")].map((s) => getComputedStyle(s).appearance),
      }`);
      assert.ok(fit.sideways <= 0, `${width}×${height} ${theme}: the page scrolls ${fit.sideways} px sideways`);
      assert.ok(fit.selects.length > 0 && fit.selects.every((a) => a === "none"), `${width}×${height} ${theme}: ${fit.selects}`);
      const png = Buffer.from(await webdriver("GET", `/session/${session()}/screenshot`), "base64");
      writeFileSync(join(opts.out, `main-window-${width}x${height}-${theme}.png`), png);
    }
  }
});
