// The main page's start: the first paint's theme, the reveal and its
// fallback, and the screen shown when the start fails.
import assert from "node:assert/strict";
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import { after, before, describe, test } from "node:test";
import type { Browser } from "playwright-core";
import { expectDrawnAsText, expectNoPayloadRan, HOSTILE_TEXTS, WATCH_VIOLATIONS } from "./hostile-texts";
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

describe("the first paint", () => {
  const stored = (value: string | null) => (value === null ? "" : `localStorage.setItem("wenlo.theme", ${JSON.stringify(value)});`);
  const noStorage = `Object.defineProperty(window, "localStorage", { get() { throw new Error("no storage here"); } });`;
  const cases: { name: string; before: string; scheme: "light" | "dark"; dark: boolean; paper: boolean }[] = [
    { name: "a stored dark theme paints dark", before: stored("dark"), scheme: "light", dark: true, paper: false },
    { name: "no stored theme paints light", before: stored(null), scheme: "light", dark: false, paper: false },
    { name: "no stored theme follows a dark system", before: stored(null), scheme: "dark", dark: true, paper: false },
    { name: "a stored light theme beats a dark system", before: stored("light"), scheme: "dark", dark: false, paper: false },
    { name: "a stored paper theme", before: stored("paper"), scheme: "light", dark: false, paper: true },
    { name: "no storage at all paints light and nothing fails", before: noStorage, scheme: "dark", dark: false, paper: false },
  ];
  for (const c of cases) {
    test(c.name, async () => {
      // Holding the start back shows the page as the pre-paint script left it.
      await host.delayNext("bootstrap", 1500);
      await withPage(
        browser,
        host,
        c.name,
        async (page) => {
          const body = await page.evaluate(() => ({
            dark: document.body.classList.contains("theme-dark"),
            paper: document.body.classList.contains("theme-paper"),
            empty: document.querySelector("#app")!.children.length === 0,
            opacity: getComputedStyle(document.querySelector("#app")!).opacity,
          }));
          assert.deepEqual(body, { dark: c.dark, paper: c.paper, empty: true, opacity: "0" });
        },
        { before: c.before, colorScheme: c.scheme },
      );
    });
  }
});

test("the start takes the theme from the database and copies it for the next first paint", async () => {
  await host.invoke("set_setting", { key: "theme", value: "dark" });
  try {
    await withPage(browser, host, "theme from bootstrap", async (page) => {
      await waitForBoot(page);
      assert.equal(await page.evaluate(() => document.body.classList.contains("theme-dark")), true);
      assert.equal(await page.evaluate(() => localStorage.getItem("wenlo.theme")), "dark");
      assert.equal(await page.evaluate(() => document.body.classList.contains("platform-linux")), true);
      mkdirSync(SHOTS, { recursive: true });
      await page.screenshot({ path: join(SHOTS, "board-dark.png") });
    });
  } finally {
    await host.invoke("set_setting", { key: "theme", value: "system" });
  }
});

// The rule for less motion names elements only (naming every ::before and
// ::after too makes each card cost more than twice as much to style): it holds
// only while no pseudo-element animates or transitions.
test("with less motion asked for nothing moves, and no pseudo-element is one that could", async () => {
  await host.reset();
  await withPage(browser, host, "less motion", async (page) => {
    await waitForBoot(page);
    const found = await page.evaluate(() => {
      const moving: string[] = [];
      const walk = (rules: CSSRuleList) => {
        for (const rule of rules) {
          if (rule instanceof CSSStyleRule && rule.selectorText.includes("::")) {
            const { animationName, transitionDuration } = rule.style;
            const lasts = transitionDuration.split(",").some((d) => parseFloat(d) > 0);
            if ((animationName && animationName !== "none") || lasts) moving.push(rule.selectorText);
          }
          if ("cssRules" in rule) walk((rule as CSSGroupingRule).cssRules);
        }
      };
      for (const sheet of document.styleSheets) walk(sheet.cssRules);
      const still = ["card", "is-entering", "is-pulsing", "toast is-visible", "detail-panel is-entering", "palette is-closing"].map((className) => {
        const node = document.createElement("div");
        node.className = className;
        document.body.append(node);
        const style = getComputedStyle(node);
        const seen = `${className}: ${style.animationName} ${style.transitionDuration}`;
        node.remove();
        return seen;
      });
      return { moving, still };
    });
    assert.deepEqual(found.moving, []);
    assert.deepEqual(
      found.still,
      ["card", "is-entering", "is-pulsing", "toast is-visible", "detail-panel is-entering", "palette is-closing"].map((c) => `${c}: none 0s`),
    );
  });
});

test("with animation frames suspended the page still shows 120 ms after the shell is built", async () => {
  await host.reset();
  // Held back so that the clock is paused and frames suspended before the start runs.
  await host.delayNext("bootstrap", 800);
  await withPage(browser, host, "reveal fallback", async (page) => {
    await page.waitForFunction(() => window.__WENLO_SHELL__);
    await pauseClock(page);
    // The paused clock's frames would come on any step of time: suspend them.
    await page.evaluate(() => (window.requestAnimationFrame = () => 0));
    await page.waitForFunction(() => document.querySelector(".app-shell"));
    // The view and the planning data answer in real time while the page's clock stands still.
    await eventually(async () => {
      const calls = await host.calls();
      return countCalls(calls, "run_view") > 0 && countCalls(calls, "list_initiatives") > 0;
    }, "the start's reads");
    await pause(300);
    const ready = () => page.evaluate(() => document.body.classList.contains("app-ready"));
    assert.equal(await ready(), false);
    await page.clock.runFor(110);
    assert.equal(await ready(), false);
    await page.clock.runFor(15);
    assert.equal(await ready(), true);
  });
});

describe("a failed start", () => {
  const cases: { name: string; error: unknown; hint: string }[] = [
    { name: "a command's error record shows its message", error: { code: "database-error", message: "database error: disk I/O error" }, hint: "database error: disk I/O error" },
    { name: "a user error keeps its message", error: { code: "conflict", message: "Another Wenlo is moving this workspace." }, hint: "Another Wenlo is moving this workspace." },
    { name: "the shell's plain text shows as it is", error: "Command bootstrap not found", hint: "Command bootstrap not found" },
  ];
  for (const c of cases) {
    test(c.name, async () => {
      await host.failNext("bootstrap", c.error);
      await withPage(browser, host, c.name, async (page) => {
        await page.waitForFunction(() => document.body.classList.contains("app-ready"));
        assert.equal(await page.locator(".empty-state-title").textContent(), "Wenlo couldn't start");
        assert.equal(await page.locator(".empty-state-hint").textContent(), c.hint);
        assert.equal(await page.locator(".app-shell").count(), 0);
        const reports = await eventually(async () => {
          const found = (await host.frontendErrors()).filter((l) => l.includes(c.hint.slice(0, 20)));
          return found.length > 0 && found;
        }, "the report");
        assert.match(reports.at(-1)!, /^frontend error context="bootstrap" message="WenloError: /);
        if (c.name.startsWith("a command's")) {
          mkdirSync(SHOTS, { recursive: true });
          await page.screenshot({ path: join(SHOTS, "boot-failure.png") });
        }
      });
    });
  }

  test("hostile texts in the error are drawn as text", async () => {
    for (const text of HOSTILE_TEXTS) {
      await host.failNext("bootstrap", { code: "internal", message: text });
      await withPage(
        browser,
        host,
        "hostile boot failure",
        async (page) => {
          await page.waitForFunction(() => document.body.classList.contains("app-ready"));
          await expectDrawnAsText(page, page.locator(".empty-state-hint"), text);
          await expectNoPayloadRan(page);
        },
        { before: WATCH_VIOLATIONS },
      );
    }
  });
});
