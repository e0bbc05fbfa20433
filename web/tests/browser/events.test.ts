// Events between the programs and the main window: the one debounced refresh
// after outside changes, events that arrive before the page listens, the
// toasts they raise, and the one event a page may send.
import assert from "node:assert/strict";
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import { after, before, describe, test } from "node:test";
import type { Browser, Page } from "playwright-core";
import { expectDrawnAsText, HOSTILE_TEXTS, WATCH_VIOLATIONS } from "./hostile-texts";
import { countCalls, eventually, launchBrowser, pause, pauseClock, startHost, waitForBoot, withPage, type TestHost } from "./support";

let browser: Browser;
let host: TestHost;
before(async () => {
  [browser, host] = await Promise.all([launchBrowser(), startHost()]);
});
after(async () => {
  await browser?.close();
  await host?.stop();
});

const SHOTS = process.env.WENLO_BROWSER_FAILURES ? join(process.env.WENLO_BROWSER_FAILURES, "..", "screens") : "screens";

// A pass starts by listing the teams; the count of those calls counts passes.
const passes = async () => countCalls(await host.calls(), "list_teams");

// The event crosses a real socket; the page's clock stands still meanwhile.
async function emitAndLand(page: Page, event: string) {
  await page.evaluate(() => ((window as unknown as { __seen: number }).__seen = 0));
  await host.emit(event, null);
  await page.waitForFunction(() => (window as unknown as { __seen: number }).__seen > 0);
}

const COUNT_EVENTS = `
  window.__seen = 0;
  const watch = () => window.__WENLO_SHELL__
    ? ["store-changed", "sync-changed"].forEach((e) => window.__WENLO_SHELL__.listen(e, () => { window.__seen += 1; }))
    : setTimeout(watch, 5);
  watch();
`;

describe("the refresh after outside changes", () => {
  test("three events 100 ms apart give one pass, 250 ms after the last", async () => {
    await withPage(
      browser,
      host,
      "refresh burst",
      async (page) => {
        await waitForBoot(page);
        // A running clock would move the debounce on between the steps below.
        await pauseClock(page);
        await host.reset();
        for (const event of ["store-changed", "sync-changed", "store-changed"]) {
          await emitAndLand(page, event);
          await page.clock.runFor(100);
        }
        await page.clock.runFor(140);
        await pause(150);
        assert.equal(await passes(), 0);
        await page.clock.runFor(20);
        await eventually(async () => (await passes()) === 1, "one pass");
        await page.clock.runFor(1000);
        await pause(150);
        assert.equal(await passes(), 1);
        // The pass re-reads the team's tasks, not only the view.
        const calls = await host.calls();
        for (const command of ["workspace_people", "list_teams", "list_workflow_states", "workspace_labels", "list_issues", "run_view"]) {
          assert.ok(countCalls(calls, command) === 1, `${command} once`);
        }
      },
      { before: COUNT_EVENTS },
    );
  });

  test("an event during a pass gives exactly one more pass after it", async () => {
    await withPage(
      browser,
      host,
      "refresh during a pass",
      async (page) => {
        await waitForBoot(page);
        // A running clock would start the second pass while the test still counts the first.
        await pauseClock(page);
        await host.reset();
        // Long enough that the events below land while the pass is still
        // held, even on a loaded machine.
        await host.delayNext("list_teams", 3000);
        await emitAndLand(page, "store-changed");
        await page.clock.runFor(260);
        await eventually(async () => (await passes()) === 1, "the first pass");
        // The first pass is held up in list_teams; two more events arrive.
        await emitAndLand(page, "store-changed");
        await page.clock.runFor(260);
        await emitAndLand(page, "sync-changed");
        await page.clock.runFor(260);
        await pause(300);
        assert.equal(await passes(), 1);
        // The count of unread updates is the pass's last read.
        await eventually(async () => countCalls(await host.calls(), "unread_updates") === 1, "the first pass to end");
        await pause(100);
        await page.clock.runFor(260);
        await eventually(async () => (await passes()) === 2, "the second pass");
        await page.clock.runFor(1000);
        await pause(200);
        assert.equal(await passes(), 2);
      },
      { before: COUNT_EVENTS },
    );
  });
});

test("an event sent before the page listens is kept for it", async () => {
  await host.delayNext("bootstrap", 800);
  await withPage(browser, host, "buffered event", async (page) => {
    // The bridge is up; the page has not booted yet.
    await page.waitForFunction(() => window.__WENLO_SHELL__);
    await pause(200);
    await host.emit("connectors-repointed", [
      { name: "Claude Code", was: "/old/wenlo-mcp", restart: "Start a new Claude Code session." },
      { name: "Codex", was: "/old/wenlo-mcp", restart: "Start a new Claude Code session." },
    ]);
    await waitForBoot(page);
    await page.waitForFunction(() => document.querySelector(".toast.is-visible"));
    assert.equal(
      await page.locator(".toast").textContent(),
      "Claude Code and Codex now point at this Wenlo. Start a new Claude Code session.",
    );
    mkdirSync(SHOTS, { recursive: true });
    await page.screenshot({ path: join(SHOTS, "toast.png") });
  });
});

test("sync trouble is told once, and its end once; hostile messages are text", async () => {
  await withPage(
    browser,
    host,
    "sync toasts",
    async (page) => {
      await waitForBoot(page);
      const toast = page.locator(".toast");
      for (const text of HOSTILE_TEXTS.slice(0, 3)) {
        await host.emit("sync-status", { state: "error", message: text });
        // The last round's "Syncing again." may still be showing: wait for this one.
        await page.waitForFunction((want) => document.querySelector(".toast.is-visible")?.textContent === want, `Sync is paused: ${text}`);
        await expectDrawnAsText(page, toast, `Sync is paused: ${text}`);
        await host.emit("sync-status", { state: "error", message: "second" });
        await pause(150);
        assert.equal(await toast.textContent(), `Sync is paused: ${text}`);
        await host.emit("sync-status", { state: "ok", message: null });
        await page.waitForFunction(() => document.querySelector(".toast")?.textContent === "Syncing again.");
      }
    },
    { before: WATCH_VIOLATIONS },
  );
});

test("a page may send store-changed and nothing else", async () => {
  await withPage(browser, host, "page events", async (page) => {
    await waitForBoot(page);
    const refused = await page.evaluate(async () => {
      try {
        await window.__WENLO_SHELL__!.emit("sync-changed", 1);
        return "sent";
      } catch (error) {
        return String(error);
      }
    });
    assert.equal(refused, 'A page may not send "sync-changed".');
    // Past the bridge, straight onto the socket: the host refuses it too.
    await page.evaluate(async () => {
      const got: string[] = [];
      (window as unknown as { heard: string[] }).heard = got;
      for (const e of ["sticky-attention", "sync-status", "store-changed"]) await window.__WENLO_SHELL__!.listen(e, () => got.push(e));
      const ws = new WebSocket(`ws://${location.host}/__shell/events`);
      await new Promise((r) => (ws.onopen = r));
      ws.send(JSON.stringify({ event: "sticky-attention", payload: null }));
      ws.send(JSON.stringify({ event: "sync-status", payload: { state: "error", message: "forged" } }));
      ws.send(JSON.stringify({ event: "store-changed", payload: {} }));
    });
    // The last one sent comes back once the host has seen all three.
    const heard = () => page.evaluate(() => (window as unknown as { heard: string[] }).heard);
    await eventually(async () => (await heard()).includes("store-changed"), "store-changed to come back");
    assert.deepEqual(await heard(), ["store-changed"]);
  });
});
