// What the browser suites share: a test host on a temporary data folder (with
// HOME and the XDG folders temporary too), Debian's Chromium driven by
// playwright-core, pages with a paused clock, time zone and locale, and a
// screenshot under build/ when a test fails.
import { spawn, type ChildProcess } from "node:child_process";
import { mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { createInterface } from "node:readline";
import { chromium, type Browser, type BrowserContext, type Page } from "playwright-core";

const HOST_PROGRAM = process.env.WENLO_WEBHOST ?? "";
const CHROMIUM = process.env.WENLO_CHROMIUM ?? "/usr/bin/chromium";
const FAILURES = process.env.WENLO_BROWSER_FAILURES ?? join(process.cwd(), "browser-failures");

export const FIXED_NOW = new Date("2026-03-02T09:30:00Z");

export interface TestHost {
  url: string; // the launch URL
  origin: string;
  token: string;
  port: number;
  home: string;
  // The test endpoints.
  emit(event: string, payload?: unknown): Promise<void>;
  failNext(command: string, error: unknown): Promise<void>;
  delayNext(command: string, ms: number): Promise<void>;
  calls(): Promise<{ command: string; args: Record<string, unknown> }[]>;
  frontendErrors(): Promise<string[]>;
  reset(): Promise<void>;
  invoke(command: string, args?: Record<string, unknown>): Promise<{ ok: boolean; value?: unknown; error?: unknown }>;
  // What the host wrote to its standard error so far.
  log(): string;
  stop(): Promise<void>;
}

// `home`: another host's, so that two programs share one database (that
// host removes it).
export async function startHost({ notes = false, home: shared }: { notes?: boolean; home?: string } = {}): Promise<TestHost> {
  if (!HOST_PROGRAM) throw new Error("WENLO_WEBHOST names no program");
  const home = shared ?? mkdtempSync(join(tmpdir(), "wenlo-browser-"));
  if (!shared) for (const dir of ["data", "config", "cache", "state", "runtime"]) mkdirSync(join(home, dir), { mode: 0o700 });
  const child: ChildProcess = spawn(HOST_PROGRAM, ["--data-dir", join(home, "data", "Wenlo"), ...(notes ? ["--notes"] : [])], {
    env: {
      ...process.env,
      HOME: home,
      XDG_DATA_HOME: join(home, "data"),
      XDG_CONFIG_HOME: join(home, "config"),
      XDG_CACHE_HOME: join(home, "cache"),
      XDG_STATE_HOME: join(home, "state"),
      XDG_RUNTIME_DIR: join(home, "runtime"),
      // No keyring: a sign-in keeps its tokens in private files under the temporary config folder.
      DBUS_SESSION_BUS_ADDRESS: "",
    },
    stdio: ["ignore", "pipe", "pipe"],
  });
  let log = "";
  child.stderr!.on("data", (chunk: Buffer) => {
    log += chunk.toString();
    process.stderr.write(chunk);
  });
  const url = await new Promise<string>((resolve, reject) => {
    const lines = createInterface({ input: child.stdout! });
    lines.once("line", (line) => resolve(line.trim()));
    child.once("exit", (code) => reject(new Error(`wenlo-webhost ended early (${code})`)));
  });
  const parsed = new URL(url);
  const token = parsed.searchParams.get("token") ?? "";
  const origin = parsed.origin;
  const cookie = `wenlo_token=${token}`;
  const request = async (method: string, path: string, body?: unknown) => {
    const response = await fetch(origin + path, {
      method,
      headers: { cookie, "content-type": "application/json" },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    if (!response.ok) throw new Error(`${method} ${path}: ${response.status} ${await response.text()}`);
    return response.json();
  };
  return {
    url,
    origin,
    token,
    port: Number(parsed.port),
    home,
    emit: async (event, payload = null) => void (await request("POST", "/__test/emit", { event, payload })),
    failNext: async (command, error) => void (await request("POST", "/__test/fail", { command, error })),
    delayNext: async (command, ms) => void (await request("POST", "/__test/delay", { command, ms })),
    calls: () => request("GET", "/__test/calls"),
    frontendErrors: () => request("GET", "/__test/frontend-errors"),
    reset: async () => void (await request("POST", "/__test/reset", {})),
    invoke: (command, args = {}) => request("POST", `/__shell/invoke/${command}`, args),
    log: () => log,
    stop: async () => {
      if (child.exitCode === null) {
        const ended = new Promise((resolve) => child.once("exit", resolve));
        child.kill("SIGTERM");
        await ended;
      }
      if (!shared) rmSync(home, { recursive: true, force: true });
    },
  };
}

export function launchBrowser(): Promise<Browser> {
  // The test machine runs as root, where Chromium's own sandbox cannot start.
  return chromium.launch({ executablePath: CHROMIUM, headless: true, args: ["--no-sandbox", "--disable-gpu"] });
}

export interface PageOptions {
  colorScheme?: "light" | "dark";
  // Runs in the page before any of its scripts.
  before?: string;
  bypassCSP?: boolean;
  // false: the page's own script is held back, so the app never boots (for
  // checks of the toolkit alone, on the page's style sheets and bridge).
  app?: boolean;
  timezoneId?: string;
  viewport?: { width: number; height: number };
  // Where the paused clock starts (FIXED_NOW unless given).
  now?: Date;
}

export async function openContext(browser: Browser, options: PageOptions = {}): Promise<BrowserContext> {
  const context = await browser.newContext({
    viewport: options.viewport ?? { width: 1280, height: 800 },
    timezoneId: options.timezoneId ?? "UTC",
    locale: "en-GB",
    colorScheme: options.colorScheme ?? "light",
    reducedMotion: "reduce",
    bypassCSP: options.bypassCSP ?? false,
  });
  if (options.before) await context.addInitScript({ content: options.before });
  return context;
}

// Opens the launch URL (which sets the cookie and lands on the main page).
export async function openPage(browser: Browser, host: TestHost, options: PageOptions = {}): Promise<Page> {
  const context = await openContext(browser, options);
  const page = await context.newPage();
  // The page's fake clock, paused at FIXED_NOW from its first script on: its
  // time moves only when the test moves it, however slow the machine, so
  // timings seen in the page are exact. (Installing first would let the
  // clock run until the pause, and a slow step would put FIXED_NOW behind it.)
  await page.clock.pauseAt(options.now ?? FIXED_NOW);
  if (options.app === false) await page.route(/\/assets\/main-[A-Z0-9]+\.js$/, (route) => route.abort());
  await page.goto(host.url);
  return page;
}

// Lets the boot run to the reveal. The reveal's timer starts only once the
// view and the planning data have answered (real time), so the clock is
// moved on in steps until the page shows.
export async function waitForBoot(page: Page): Promise<void> {
  await page.waitForFunction(() => document.querySelector("#app")?.children.length);
  const ready = () => page.evaluate(() => document.body.classList.contains("app-ready"));
  const until = Date.now() + 10000;
  while (!(await ready())) {
    if (Date.now() > until) throw new Error("the page never showed");
    await page.clock.runFor(50);
    await pause(20);
  }
}

// Jumps the paused clock a second on, past whatever the boot left waiting.
export async function pauseClock(page: Page): Promise<void> {
  const now = await page.evaluate(() => Date.now());
  await page.clock.pauseAt(now + 1000);
}

// Runs a test body on a fresh page; a failure leaves a screenshot behind.
export async function withPage(
  browser: Browser,
  host: TestHost,
  name: string,
  body: (page: Page) => Promise<void>,
  options: PageOptions = {},
): Promise<void> {
  const page = await openPage(browser, host, options);
  try {
    await body(page);
  } catch (error) {
    mkdirSync(FAILURES, { recursive: true });
    await page.screenshot({ path: join(FAILURES, `${name.replace(/[^a-z0-9]+/gi, "-")}.png`) }).catch(() => undefined);
    throw error;
  } finally {
    await page.context().close();
  }
}

// A booted page (or with `app: false` one that never boots) with a harness
// script added (the page's policy is bypassed for it), then prepared and
// handed to the test body.
export async function withHarness(
  browser: Browser,
  host: TestHost,
  name: string,
  harness: string,
  prepare: (page: Page) => Promise<unknown>,
  body: (page: Page) => Promise<void>,
  options: PageOptions = {},
): Promise<void> {
  await withPage(
    browser,
    host,
    name,
    async (page) => {
      if (options.app !== false) await waitForBoot(page);
      await page.addScriptTag({ content: harness });
      await prepare(page);
      await body(page);
    },
    { bypassCSP: true, ...options },
  );
}

// Polls until `check` holds (real time: the host's answers are real). The
// limit only ends a wait that would never end; the sanitizer build's host on
// a busy machine may take seconds for one answer.
export async function eventually<T>(check: () => Promise<T | false | null | undefined>, what: string, ms = 30000): Promise<T> {
  const until = Date.now() + ms;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > until) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 25));
  }
}

// Polls until `check` holds, moving the page's paused clock on a frame at a
// time between looks: for what the page does over its own frames and timers
// (a column drawn in chunks, a refresh's pause, a panel's way out). Its time
// moves here, in steps, never on its own.
export function eventuallyOn<T>(page: Page, check: () => Promise<T | false | null | undefined>, what: string, ms = 30000): Promise<T> {
  return eventually(async () => (await check()) || (await page.clock.runFor(16), undefined), what, ms);
}

// page.waitForFunction on the paused clock: a condition read in the page.
export function untilInPage<A = undefined>(page: Page, predicate: (arg: A) => unknown, arg?: A, what = "a condition in the page"): Promise<unknown> {
  return eventuallyOn(page, () => page.evaluate(predicate as (arg: unknown) => unknown, arg) as Promise<unknown>, what);
}

export const pause = (ms: number) => new Promise((r) => setTimeout(r, ms));

export function countCalls(calls: { command: string }[], command: string): number {
  return calls.filter((c) => c.command === command).length;
}

// Runs a palette entry by its words, as a person would: Ctrl+K, the words, Enter.
export async function runFromPalette(page: Page, words: string): Promise<void> {
  await page.keyboard.press("Control+k");
  await page.locator(".palette-input").fill(words);
  await page.locator(".palette-item.is-selected", { hasText: words }).waitFor();
  await page.keyboard.press("Enter");
}
