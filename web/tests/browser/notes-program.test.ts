// The sticky page served as the notes program serves it: the test host with
// --notes answers only the notes' command table, on the database of a
// desktop host that made the note. The note files a line, saves, and shows
// a pasted picture; everything else is refused by name.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import type { Browser, Page } from "playwright-core";
import { eventually, FIXED_NOW, launchBrowser, openContext, pause, pauseClock, startHost, type TestHost } from "./support";

const POLICY =
  "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data: blob:; " +
  "font-src 'self' data:; connect-src 'self'; object-src 'none'; base-uri 'self'; form-action 'none'; " +
  "frame-ancestors 'none'";
// A 1×1 PNG.
const PIXEL = "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==";

let browser: Browser;
let desk: TestHost;
let notes: TestHost;
before(async () => {
  [browser, desk] = await Promise.all([launchBrowser(), startHost()]);
  notes = await startHost({ notes: true, home: desk.home });
});
after(async () => {
  await browser?.close();
  await notes?.stop();
  await desk?.stop();
});

async function noteMadeByTheDesk(): Promise<string> {
  const ws = ((await desk.invoke("bootstrap")).value as { workspace: { id: string } }).workspace.id;
  assert.equal((await desk.invoke("create_project", { workspaceId: ws, name: "Home" })).ok, true);
  const seen = desk.log().length;
  assert.equal((await desk.invoke("new_sticky")).ok, true);
  const line = await eventually(async () => desk.log().slice(seen).match(/sticky window: sticky\.html\?id=([\w-]+)/), "the note's window");
  return line[1]!;
}

const callsOf = async (command: string) => (await notes.calls()).filter((c) => c.command === command);

async function run(page: Page, ms: number): Promise<void> {
  await page.clock.runFor(ms);
  await pause(30);
}

async function settled(page: Page, what: string, check: () => Promise<boolean>): Promise<void> {
  await eventually(async () => {
    await page.clock.runFor(10);
    return check();
  }, what);
}

test("only the notes' commands are answered; the rest are refused by name", async () => {
  for (const command of ["new_sticky", "list_issues", "Close_sticky_window", "visible_sticky_windows"]) {
    assert.deepEqual(await notes.invoke(command, { label: "sticky" }), { ok: false, error: `Command ${command} not found` }, command);
  }
  assert.equal((await notes.invoke("bootstrap")).ok, true);
  assert.deepEqual(await notes.invoke("note_images", { stickyId: "none" }), { ok: true, value: [] });
});

test("the sticky page carries the content-security policy as a header", async () => {
  const response = await fetch(`${notes.origin}/sticky.html`, { headers: { cookie: `wenlo_token=${notes.token}` } });
  assert.equal(response.status, 200);
  assert.equal(response.headers.get("content-security-policy"), POLICY);
});

test("a note files a line, saves, and shows a pasted picture", async () => {
  const id = await noteMadeByTheDesk();
  await notes.reset();
  const context = await openContext(browser);
  const page = await context.newPage();
  try {
    await page.context().addCookies([{ name: "wenlo_token", value: notes.token, url: notes.origin }]);
    await page.clock.install({ time: FIXED_NOW });
    await page.goto(`${notes.origin}/sticky.html?id=${id}`);
    await page.waitForFunction(() => document.body.classList.contains("ready"));
    await pauseClock(page);

    await page.locator(".sticky-field").nth(0).fill("Buy milk");
    await run(page, 700);
    await settled(page, "filed", async () => (await callsOf("set_issue_project")).length === 1);
    assert.equal((await callsOf("create_issue")).length, 1);
    await settled(page, "saved", async () => {
      const stored = (await notes.invoke("sticky_bootstrap", { id })).value as { sticky: { content: string } };
      return stored.sticky.content.includes("Buy milk");
    });

    await page.locator(".sticky-field").nth(0).focus();
    await page.evaluate((data) => {
      const bytes = Uint8Array.from(atob(data), (c) => c.charCodeAt(0));
      const transfer = new DataTransfer();
      transfer.items.add(new File([bytes], "", { type: "image/png" }));
      document.activeElement!.dispatchEvent(new ClipboardEvent("paste", { clipboardData: transfer, bubbles: true, cancelable: true }));
    }, PIXEL);
    await settled(page, "the picture shown", async () => (await page.locator(".sticky-picture img").count()) === 1);
    assert.match((await page.locator(".sticky-picture img").getAttribute("src")) ?? "", /^data:image\/png;base64,/);
    assert.equal((await callsOf("attach_note_image")).length, 1);
    assert.deepEqual(await notes.frontendErrors(), []);
  } finally {
    await context.close();
  }
});
