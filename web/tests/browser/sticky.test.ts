// The sticky note page against the test host: its own virtual window
// ("sticky" unless the address names another), the page's clock installed
// and paused, so every delay (filing 700 ms, saving 600 ms, geometry 220 ms,
// the 3 s disarm) is moved on by the test.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import type { Browser, Page } from "playwright-core";
import { expectDrawnAsText, FLAG, HOSTILE_TEXTS } from "./hostile-texts";
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import { eventually, FIXED_NOW, launchBrowser, openContext, pause, pauseClock, startHost, type TestHost } from "./support";

let browser: Browser;
let host: TestHost;
before(async () => {
  [browser, host] = await Promise.all([launchBrowser(), startHost()]);
});
after(async () => {
  await browser?.close();
  await host?.stop();
});

type Call = { command: string; args: Record<string, unknown> };
type Note = { id: string; content: string; boxes: string; updatedAt: string; geometry: unknown; dismissed: boolean; pinned: boolean };

// A new note through the command, as the program's "New sticky note" makes
// it; the host prints the page its window would load.
async function newNote(): Promise<string> {
  const seen = host.log().length;
  const answer = await host.invoke("new_sticky");
  assert.equal(answer.ok, true, JSON.stringify(answer));
  const line = await eventually(async () => host.log().slice(seen).match(/sticky window: sticky\.html\?id=([\w-]+)/), "the note's window");
  return line[1]!;
}

async function stored(id: string): Promise<Note | null> {
  const answer = await host.invoke("sticky_bootstrap", { id });
  return answer.ok ? (answer.value as { sticky: Note }).sticky : null;
}

async function callsOf(command: string): Promise<Call[]> {
  return (await host.calls()).filter((c) => c.command === command) as Call[];
}

// Opens the note's page as its window would, with the clock paused once it shows.
async function openNote(page: Page, id: string | null, label = "sticky"): Promise<void> {
  await page.context().addCookies([{ name: "wenlo_token", value: host.token, url: host.origin }]);
  await page.clock.install({ time: FIXED_NOW });
  const query = new URLSearchParams();
  if (id) query.set("id", id);
  if (label !== "sticky") query.set("window", label);
  await page.goto(`${host.origin}/sticky.html?${query}`);
  if (id) await page.waitForFunction(() => document.body.classList.contains("ready") || document.querySelector(".sticky-message"));
  await pauseClock(page);
}

// A page of its own for each test, opened on no other page first; a failure
// leaves a screenshot behind.
async function withNote(name: string, body: (page: Page) => Promise<void>): Promise<void> {
  const context = await openContext(browser);
  const page = await context.newPage();
  try {
    await body(page);
  } catch (error) {
    const folder = process.env.WENLO_BROWSER_FAILURES ?? "browser-failures";
    mkdirSync(folder, { recursive: true });
    await page.screenshot({ path: join(folder, `${name.replace(/[^a-z0-9]+/gi, "-")}.png`) }).catch(() => undefined);
    throw error;
  } finally {
    await context.close();
  }
}

// The page's virtual window, as a test scripts it.
type Frame = { x: number; y: number; width: number; height: number };
type Virtual = {
  frame(): Frame;
  setFrame(frame: Partial<Frame>): void;
  focus(focused: boolean): void;
  requestClose(): boolean;
};
const virtualOf = (page: Page) => ({
  frame: () => page.evaluate(() => (window as unknown as { __WENLO_VIRTUAL_WINDOW__: Virtual }).__WENLO_VIRTUAL_WINDOW__.frame()),
  move: (x: number, y: number) =>
    page.evaluate(([x, y]) => (window as unknown as { __WENLO_VIRTUAL_WINDOW__: Virtual }).__WENLO_VIRTUAL_WINDOW__.setFrame({ x, y }), [x, y] as const),
  focus: (focused: boolean) =>
    page.evaluate((f) => (window as unknown as { __WENLO_VIRTUAL_WINDOW__: Virtual }).__WENLO_VIRTUAL_WINDOW__.focus(f), focused),
  requestClose: () => page.evaluate(() => (window as unknown as { __WENLO_VIRTUAL_WINDOW__: Virtual }).__WENLO_VIRTUAL_WINDOW__.requestClose()),
});

const field = (page: Page, n: number) => page.locator(".sticky-field").nth(n);
const status = (page: Page) => page.locator(".sticky-status");

// Runs the page's clock on and lets the host's answers land.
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

async function workspaceId(): Promise<string> {
  return ((await host.invoke("bootstrap")).value as { workspace: { id: string } }).workspace.id;
}

async function ensureProject(name = "Home"): Promise<string> {
  const ws = await workspaceId();
  const projects = (await host.invoke("list_projects", { workspaceId: ws })).value as { id: string; name: string }[];
  if (projects.length > 0) return projects[0]!.id;
  const made = (await host.invoke("create_project", { workspaceId: ws, name })).value as { id: string; project?: { id: string } };
  return made.project?.id ?? made.id;
}

async function fresh(): Promise<string> {
  const id = await newNote();
  await host.reset();
  return id;
}

describe("opening", () => {
  test('without an id: "No note to show." and no call', async () => {
    await host.reset();
    await withNote("sticky no id", async (page) => {
      await openNote(page, null);
      await page.waitForSelector(".sticky-message");
      assert.equal(await page.locator(".sticky-message").textContent(), "No note to show.");
      await pause(100);
      assert.deepEqual(await host.calls(), []);
    });
  });

  test("a filed task deleted elsewhere: its box is gone on reopen, one save", async () => {
    await ensureProject();
    const id = await fresh();
    await withNote("sticky deleted task", async (page) => {
      await openNote(page, id);
      await field(page, 0).fill("Buy milk");
      await run(page, 700);
      await settled(page, "filed", async () => (await callsOf("set_issue_project")).length === 1);
      await page.keyboard.press("Escape");
      await settled(page, "saved", async () => (await stored(id))?.boxes.includes("Buy milk") ?? false);
    });
    const task = JSON.parse((await stored(id))!.boxes)[0].issueId as string;
    await host.invoke("delete_issue", { id: task });
    await host.reset();
    await withNote("sticky reopened", async (page) => {
      await openNote(page, id);
      assert.equal(await page.locator(".sticky-field").count(), 1);
      assert.equal(await field(page, 0).inputValue(), "");
      await run(page, 600);
      await settled(page, "one save", async () => (await callsOf("save_sticky")).length === 1);
    });
  });

  test("a window that lost the focus with the caret in a box drops a task deleted elsewhere at store-changed", async () => {
    await ensureProject();
    const id = await fresh();
    await withNote("sticky unfocused prune", async (page) => {
      await openNote(page, id);
      await field(page, 0).fill("Water the plants");
      await run(page, 700);
      await settled(page, "filed", async () => (await callsOf("set_issue_project")).length === 1);
      const task = ((await callsOf("set_issue_project"))[0]!.args as { issueId: string }).issueId;
      await page.click(".sticky-pin");
      // The caret back in its box; the window is left for another program's.
      await field(page, 0).focus();
      await virtualOf(page).focus(false);
      await host.invoke("delete_issue", { id: task });
      await host.emit("store-changed");
      await settled(page, "the line gone", async () => (await field(page, 0).inputValue()) === "");
      await run(page, 600);
      await settled(page, "saved without it", async () => !((await stored(id))?.boxes.includes(task) ?? true));
    });
  });

  test("existing_issue_ids failing keeps the boxes", async () => {
    await ensureProject();
    const id = await fresh();
    await withNote("sticky reconcile fails", async (page) => {
      await openNote(page, id);
      await field(page, 0).fill("Keep me");
      await run(page, 700);
      await settled(page, "filed", async () => (await callsOf("set_issue_project")).length === 1);
      await page.keyboard.press("Escape");
      await settled(page, "saved", async () => (await stored(id))?.boxes.includes("Keep me") ?? false);
    });
    await host.failNext("existing_issue_ids", { code: "database-error", message: "database is locked" });
    await withNote("sticky reconcile fails reopened", async (page) => {
      await openNote(page, id);
      assert.equal(await field(page, 0).inputValue(), "Keep me");
    });
  });

  test("a remembered project that was deleted falls back to the first", async () => {
    const first = await ensureProject();
    await host.invoke("set_setting", { key: "stickies.project", value: "project-gone" });
    const id = await fresh();
    await withNote("sticky remembered gone", async (page) => {
      await openNote(page, id);
      assert.equal(await page.locator("select.sticky-project").inputValue(), first);
    });
  });
});

describe("filing", () => {
  test('"Buy milk" and 700 ms: one create_issue, then set_issue_project; a letter more: one update with the title only', async () => {
    const project = await ensureProject();
    const id = await fresh();
    await withNote("sticky filing", async (page) => {
      await openNote(page, id);
      await field(page, 0).pressSequentially("Buy milk");
      await run(page, 699);
      assert.equal((await callsOf("create_issue")).length, 0, "not before 700 ms");
      await run(page, 1);
      await settled(page, "filed", async () => (await callsOf("set_issue_project")).length === 1);
      const [created] = await callsOf("create_issue");
      assert.equal((created!.args.args as { title: string }).title, "Buy milk");
      const commands = (await host.calls()).map((c) => c.command).filter((c) => c === "create_issue" || c === "set_issue_project");
      assert.deepEqual(commands, ["create_issue", "set_issue_project"]);
      assert.equal((await callsOf("set_issue_project"))[0]!.args.projectId, project);
      await settled(page, "marked filed", async () => page.locator(".sticky-box.is-filed").count().then((n) => n === 1));
      await field(page, 0).press("End");
      await field(page, 0).pressSequentially("s");
      await run(page, 700);
      await settled(page, "updated", async () => (await callsOf("update_issue")).length === 1);
      const update = (await callsOf("update_issue"))[0]!.args.args as Record<string, unknown>;
      assert.deepEqual(Object.keys(update).sort(), ["id", "title"]);
      assert.equal(update.title, "Buy milks");
      assert.equal((await callsOf("create_issue")).length, 1);
    });
  });

  test("an empty first line is never filed; Shift+Enter files at once and adds a box", async () => {
    await ensureProject();
    const id = await fresh();
    await withNote("sticky shift enter", async (page) => {
      await openNote(page, id);
      await field(page, 0).fill("\nonly detail");
      await run(page, 1500);
      assert.equal((await callsOf("create_issue")).length, 0);
      await field(page, 0).fill("Call Bo");
      await field(page, 0).press("Shift+Enter");
      await settled(page, "filed at once", async () => (await callsOf("create_issue")).length === 1);
      assert.equal(await page.locator(".sticky-field").count(), 2);
      assert.equal(await page.evaluate(() => document.activeElement === document.querySelectorAll(".sticky-field")[1]), true);
    });
  });

  test('no project: "Nowhere to file these yet"; "Make a project" makes "Inbox" and files what waits', async () => {
    // A host of its own: its workspace has no project.
    const own = await startHost();
    const saved = host;
    host = own;
    try {
      const id = await fresh();
      await withNote("sticky no project", async (page) => {
        await openNote(page, id);
        assert.equal(await status(page).textContent(), "Nowhere to file these yet");
        assert.equal(await page.locator(".sticky-project").textContent(), "No projects yet");
        await field(page, 0).fill("Waiting line");
        await run(page, 700);
        await page.waitForSelector(".sticky-make-project");
        assert.equal((await callsOf("create_issue")).length, 0);
        await page.click(".sticky-make-project");
        await settled(page, "filed", async () => (await callsOf("set_issue_project")).length === 1);
        const made = (await callsOf("create_project"))[0]!;
        assert.equal(made.args.name, "Inbox");
        assert.deepEqual((await callsOf("set_setting"))[0]!.args.key, "stickies.project");
        await settled(page, "status", async () => (await status(page).textContent()) === "1 task in Inbox");
      });
    } finally {
      host = saved;
      await own.stop();
    }
  });

  test("removing a box while its create_issue is out deletes that task; no other box takes its id", async () => {
    await ensureProject();
    const id = await fresh();
    await withNote("sticky remove while filing", async (page) => {
      await openNote(page, id);
      await field(page, 0).fill("Doomed");
      await host.delayNext("create_issue", 500);
      await field(page, 0).press("Shift+Enter");
      await page.locator(".sticky-remove").first().dispatchEvent("click");
      await field(page, 0).fill("Survivor");
      await settled(page, "the doomed task deleted", async () => (await callsOf("delete_issue")).length === 1);
      const made = await eventually(async () => {
        const calls = await callsOf("create_issue");
        return calls.length === 1 ? calls : null;
      }, "one create");
      assert.equal((made[0]!.args.args as { title: string }).title, "Doomed");
      await run(page, 700);
      await settled(page, "survivor filed", async () => (await callsOf("create_issue")).length === 2);
      await settled(page, "survivor put in project", async () => (await callsOf("set_issue_project")).length === 1);
      assert.equal((await callsOf("update_issue")).length, 0, "the survivor did not inherit the doomed task");
      await page.keyboard.press("Escape");
      await settled(page, "saved", async () => (await stored(id))?.content === "Survivor");
      const boxes = JSON.parse((await stored(id))!.boxes) as { issueId: string | null }[];
      const deleted = (await callsOf("delete_issue"))[0]!.args.id;
      assert.ok(boxes.every((b) => b.issueId !== deleted));
    });
  });

  test('"Sure?" disarms after 3 s', async () => {
    await ensureProject();
    const id = await fresh();
    await withNote("sticky sure", async (page) => {
      await openNote(page, id);
      await field(page, 0).fill("Filed one");
      await run(page, 700);
      await settled(page, "filed", async () => (await callsOf("set_issue_project")).length === 1);
      const remove = page.locator(".sticky-remove").first();
      await remove.dispatchEvent("click");
      assert.equal(await remove.textContent(), "Sure?");
      await run(page, 2999);
      assert.equal(await remove.textContent(), "Sure?");
      await run(page, 1);
      assert.equal(await remove.textContent(), "");
      assert.equal((await callsOf("delete_issue")).length, 0);
    });
  });
});

describe("saving and closing", () => {
  test("an empty note is deleted on close; a filed-then-emptied one is saved", async () => {
    await ensureProject();
    const empty = await fresh();
    await withNote("sticky empty", async (page) => {
      await openNote(page, empty);
      await page.click(".sticky-close");
      await settled(page, "deleted", async () => (await callsOf("delete_sticky")).length === 1);
      await run(page, 200);
      await settled(page, "window closed", async () => (await callsOf("close_sticky_window")).length === 1);
      assert.equal((await callsOf("close_sticky_window"))[0]!.args.label, "sticky");
    });
    assert.equal(await stored(empty), null);

    const emptied = await fresh();
    await withNote("sticky emptied", async (page) => {
      await openNote(page, emptied);
      await field(page, 0).fill("Soon empty");
      await run(page, 700);
      await settled(page, "filed", async () => (await callsOf("set_issue_project")).length === 1);
      await field(page, 0).fill("");
      await page.keyboard.press("Escape");
      await settled(page, "saved", async () => (await stored(emptied))?.dismissed === true);
      assert.equal((await callsOf("delete_sticky")).length, 0);
    });
  });

  test("a column changed on the board survives closing", async () => {
    await ensureProject();
    const id = await fresh();
    await withNote("sticky column kept", async (page) => {
      await openNote(page, id);
      await field(page, 0).fill("Moved on the board");
      await run(page, 700);
      await settled(page, "filed", async () => (await callsOf("set_issue_project")).length === 1);
      const boot = (await host.invoke("bootstrap")).value as { activeTeam: string; states: { id: string }[] };
      const tasks = async () => (await host.invoke("list_issues", { teamId: boot.activeTeam })).value as { id: string; title: string; stateId: string }[];
      const mine = (await tasks()).find((i) => i.title === "Moved on the board")!;
      const other = boot.states.find((s) => s.id !== mine.stateId)!.id;
      await host.invoke("update_issue", { args: { id: mine.id, stateId: other } });
      await page.keyboard.press("Escape");
      await settled(page, "closed", async () => (await callsOf("close_sticky_window")).length === 1 && (await callsOf("save_sticky")).length > 0);
      const after = await tasks();
      assert.equal(after.find((i) => i.id === mine.id)!.stateId, other);
      assert.equal((await callsOf("update_issue")).length, 1, "only the board's own move");
    });
  });

  test('a failed save: "Couldn\'t save — your words are still here"', async () => {
    await ensureProject();
    const id = await fresh();
    await withNote("sticky failed save", async (page) => {
      await openNote(page, id);
      await host.failNext("save_sticky", { code: "database-error", message: "disk full" });
      await field(page, 0).fill("\nnot filed, kept");
      await run(page, 600);
      await settled(page, "told", async () => (await status(page).textContent()) === "Couldn't save — your words are still here");
      assert.equal(await field(page, 0).inputValue(), "\nnot filed, kept");
    });
  });

  test("moving the window saves once, 220 ms after it stops", async () => {
    const id = await fresh();
    await withNote("sticky move", async (page) => {
      await openNote(page, id);
      const win = virtualOf(page);
      await win.move(200, 90);
      await run(page, 100);
      await win.move(240, 90);
      await run(page, 100);
      await win.move(280, 90);
      await run(page, 219);
      await run(page, 1);
      await run(page, 599);
      assert.equal((await callsOf("save_sticky")).length, 0, "not before 220 + 600 ms after the last move");
      await run(page, 1);
      await settled(page, "one save", async () => (await callsOf("save_sticky")).length === 1);
      const saved = (await callsOf("save_sticky"))[0]!.args.sticky as Note;
      assert.deepEqual(saved.geometry, { x: 280, y: 90, width: 420, height: 420 });
      await run(page, 2000);
      assert.equal((await callsOf("save_sticky")).length, 1);
    });
  });

  test("a saved frame off the monitor is put back at scale 1 and 2", async () => {
    const cases = [
      { scale: 1, saved: { x: -500, y: 10, width: 300, height: 200 }, want: { x: 18, y: 18, width: 340, height: 340 } },
      { scale: 2, saved: { x: 5000, y: 40, width: 400, height: 900 }, want: { x: 3840 - 18 - 680, y: 40, width: 680, height: 900 } },
    ];
    for (const c of cases) {
      const id = await fresh();
      const note = (await stored(id))!;
      const answer = await host.invoke("save_sticky", { sticky: { ...note, geometry: c.saved } });
      assert.equal(answer.ok, true, JSON.stringify(answer));
      await withNote(`sticky reclamp ${c.scale}`, async (page) => {
        await page.addInitScript(
          ([scale]) => {
            const wait = () => {
              const w = (window as unknown as { __WENLO_VIRTUAL_WINDOW__?: { setMonitor(m: object): void } }).__WENLO_VIRTUAL_WINDOW__;
              if (!w) return void setTimeout(wait, 0);
              w.setMonitor({ position: { x: 0, y: 0 }, size: { width: 1920 * scale!, height: 1080 * scale! }, scaleFactor: scale });
            };
            wait();
          },
          [c.scale],
        );
        await openNote(page, id);
        assert.deepEqual(await virtualOf(page).frame(), c.want);
      });
    }
  });
});

describe("standing down and closing", () => {
  test('a pinned note ignores "sticky-dismiss"; an unpinned one closes, not dismissed', async () => {
    const id = await fresh();
    await withNote("sticky pinned", async (page) => {
      await openNote(page, id);
      await field(page, 0).fill("\nkept words");
      await page.click(".sticky-pin");
      await host.emit("sticky-dismiss");
      await pause(200);
      await run(page, 300);
      assert.equal((await callsOf("close_sticky_window")).length, 0);
      await page.click(".sticky-pin");
      await host.emit("sticky-dismiss");
      await settled(page, "closed", async () => (await callsOf("close_sticky_window")).length === 1);
      await settled(page, "saved", async () => (await stored(id))?.content === "kept words");
      assert.equal((await stored(id))!.dismissed, false);
    });
  });

  test('a closed page hears no "store-changed" and makes no call', async () => {
    await ensureProject();
    const id = await fresh();
    await withNote("sticky closed deaf", async (page) => {
      await openNote(page, id);
      await field(page, 0).fill("Filed then closed");
      await run(page, 700);
      await settled(page, "filed", async () => (await callsOf("set_issue_project")).length === 1);
      await page.evaluate(() => (document.activeElement as HTMLElement).blur());
      await page.keyboard.press("Escape");
      await run(page, 200);
      await settled(page, "closed and saved", async () => (await callsOf("close_sticky_window")).length === 1 && (await stored(id))?.dismissed === true);
      await pause(100);
      await host.reset();
      await host.emit("store-changed", {});
      await host.emit("sticky-dismiss");
      const win = virtualOf(page);
      await win.focus(false);
      await win.focus(true);
      await win.move(1, 1);
      assert.equal(await win.requestClose(), false, "no longer listening");
      await pause(200);
      await run(page, 5000);
      await pause(100);
      assert.deepEqual(await host.calls(), []);
    });
  });

  test("the window's close request is taken over and closes as dismissed", async () => {
    const id = await fresh();
    await withNote("sticky close request", async (page) => {
      await openNote(page, id);
      await field(page, 0).fill("\nwords");
      assert.equal(await virtualOf(page).requestClose(), true);
      await settled(page, "saved dismissed", async () => (await stored(id))?.dismissed === true);
    });
  });

  test("two pages on one note typing in turn: both texts stored", async () => {
    const id = await fresh();
    const context = await openContext(browser);
    try {
      const [a, b] = [await context.newPage(), await context.newPage()];
      await openNote(a, id, "sticky");
      await openNote(b, id, "sticky-2");
      await field(a, 0).fill("\nfrom a");
      await run(a, 600);
      await eventually(async () => (await stored(id))?.content === "from a", "a saved");
      await field(b, 0).fill("\nfrom b");
      await run(b, 600);
      await eventually(async () => {
        const content = (await stored(id))?.content ?? "";
        return content.includes("from a") && content.includes("from b");
      }, "both stored after b's save");
      await field(a, 0).fill("\nfrom a\nmore from a");
      await run(a, 600);
      await eventually(async () => {
        const content = (await stored(id))?.content ?? "";
        return content.includes("from b") && content.includes("more from a");
      }, "both stored after a's second save");
    } finally {
      await context.close();
    }
  });
});

const SHOTS = process.env.WENLO_BROWSER_FAILURES ? join(process.env.WENLO_BROWSER_FAILURES, "..", "screens") : "screens";

describe("pictures of a note", () => {
  test("three boxes, one filed, in every theme", async () => {
    await ensureProject();
    const id = await fresh();
    const themes = ((await host.invoke("sticky_bootstrap", { id })).value as { themes: { key: string }[] }).themes;
    assert.equal(themes.length, 8);
    await withNote("sticky filed", async (page) => {
      await openNote(page, id);
      await field(page, 0).fill("Call the plumber");
      await run(page, 700);
      await settled(page, "filed", async () => (await callsOf("set_issue_project")).length === 1);
      await page.keyboard.press("Escape");
      await settled(page, "saved", async () => (await stored(id))?.dismissed === true);
    });
    mkdirSync(SHOTS, { recursive: true });
    for (const theme of themes) {
      const note = (await stored(id))!;
      const boxes = JSON.parse(note.boxes) as object[];
      const more = [
        { text: "Buy milk\nthe oat one", issueId: null, stateId: null, priority: "high" },
        { text: "Book the dentist", issueId: null, stateId: null, priority: "none" },
      ];
      const sticky = { ...note, theme: theme.key, dismissed: false, boxes: JSON.stringify([boxes[0], ...more]) };
      assert.equal((await host.invoke("save_sticky", { sticky })).ok, true);
      await withNote(`sticky theme ${theme.key}`, async (page) => {
        await page.setViewportSize({ width: 440, height: 440 });
        await openNote(page, id);
        assert.equal(await page.locator(".sticky-box.is-filed").count(), 1);
        assert.equal(await page.evaluate(() => document.body.dataset.stickyTheme), theme.key);
        await page.screenshot({ path: join(SHOTS, `sticky-${theme.key}.png`), omitBackground: true });
      });
    }
  });
});

describe("hostile texts", () => {
  test("are drawn as text in boxes, project names and the status line", async () => {
    const ws = await workspaceId();
    const id = await fresh();
    const note = (await stored(id))!;
    const boxes = HOSTILE_TEXTS.map((text) => ({ text, issueId: null, stateId: null, priority: "none" }));
    assert.equal((await host.invoke("save_sticky", { sticky: { ...note, boxes: JSON.stringify(boxes) } })).ok, true);
    const made = (await host.invoke("create_project", { workspaceId: ws, name: HOSTILE_TEXTS[0] })).value as { id: string; project?: { id: string } };
    await host.invoke("set_setting", { key: "stickies.project", value: made.project?.id ?? made.id });
    await withNote("sticky hostile", async (page) => {
      await openNote(page, id);
      for (const [i, text] of HOSTILE_TEXTS.entries()) assert.equal(await field(page, i).inputValue(), text);
      await expectDrawnAsText(page, page.locator("select.sticky-project option:checked"), HOSTILE_TEXTS[0]!);
      await expectDrawnAsText(page, status(page), `Filing into ${HOSTILE_TEXTS[0]}`);
      assert.equal(await page.evaluate((flag) => (window as unknown as Record<string, unknown>)[flag], FLAG), undefined);
    });
  });
});
