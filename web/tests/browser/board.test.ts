// The board against the real commands: pressing and dragging cards, where a
// drop lands, a refused move, filing from a column, and the column editor.
// Boards the page cannot ask for (grouped by owner) and the card's marks are
// drawn through the harness, with a cache of the test's own.
import assert from "node:assert/strict";
import { mkdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, describe, test } from "node:test";
import type { Browser, Page } from "playwright-core";
import { expectDrawnAsText, HOSTILE_TEXTS } from "./hostile-texts";
import {
  countCalls,
  eventually,
  eventuallyOn,
  launchBrowser,
  pause,
  startHost,
  waitForBoot,
  withHarness,
  withPage,
  type TestHost,
} from "./support";

interface Column {
  id: string;
  name: string;
  kind: string;
}
interface Seeded {
  workspaceId: string;
  teamId: string;
  userId: string;
  columns: Column[];
}

let browser: Browser;
let host: TestHost;
let seeded: Seeded;
const harness = readFileSync(process.env.WENLO_TOOLKIT_HARNESS ?? "", "utf8");
const SHOTS = process.env.WENLO_BROWSER_FAILURES ? join(process.env.WENLO_BROWSER_FAILURES, "..", "screens") : "screens";

async function invoke<T>(command: string, args: Record<string, unknown> = {}): Promise<T> {
  const answer = await host.invoke(command, args);
  if (!answer.ok) throw new Error(`${command}: ${JSON.stringify(answer.error)}`);
  return answer.value as T;
}

// Thirty tasks over every column, with priorities, tags and due dates from an
// import (the one command that takes a due date), one owned task and two
// sub-tasks.
const IMPORT_ROWS: [string, string, string, string, string][] = [
  ["Crash when the sync token expires", "started", "urgent", "Bug", "2026-03-01"],
  ["Faster board with two thousand cards", "started", "high", "Optimization;Performance", "2026-03-04"],
  ["Keyboard shortcut sheet", "unstarted", "medium", "Improvement", "2026-03-12"],
  ["Export a cycle as CSV", "unstarted", "low", "Implementation", ""],
  ["Dark theme contrast on chips", "completed", "medium", "Improvement;Design", "2026-02-27"],
  ["Column icons follow the kind", "completed", "low", "Design", ""],
  ["Duplicate tags after an import", "backlog", "high", "Bug;Import;Data;Cleanup", "2026-03-20"],
  ["Read-only board for guests", "backlog", "none", "", ""],
  ["Sticky notes open on the last project", "unstarted", "none", "Improvement", "2026-03-02"],
  ["Drop shadow of the dragged card", "canceled", "low", "Design", ""],
];

const TAG_COLOURS = [
  ["Bug", "#e5484d"],
  ["Optimization", "#f76808"],
  ["Improvement", "#1f6feb"],
  ["Implementation", "#22c55e"],
  ["Design", "#8e4ec6"],
  ["Performance", "#12a594"],
  ["Import", "#b36b00"],
];

async function seed(): Promise<Seeded> {
  const boot = await invoke<{ workspace: { id: string }; activeTeam: string; currentUserId: string; states: Column[] }>("bootstrap");
  const columns = boot.states;
  const s: Seeded = { workspaceId: boot.workspace.id, teamId: boot.activeTeam, userId: boot.currentUserId, columns };
  const statusMap = Object.fromEntries(columns.map((c) => [c.kind, c.id]));
  for (const [name, color] of TAG_COLOURS) await invoke("create_label", { workspaceId: s.workspaceId, name, color });
  const rows = [];
  for (let round = 0; round < 2; round++) {
    for (const [title, status, priority, labels, due] of IMPORT_ROWS) {
      rows.push([round === 0 ? title : `${title} (follow-up)`, status, priority, labels, due].map((c) => `"${c}"`).join(","));
    }
  }
  const text = ["Title,Status,Priority,Labels,Due Date", ...rows].join("\n");
  await invoke("apply_import", { args: { workspaceId: s.workspaceId, teamId: s.teamId, text, statusMap } });
  const file = (title: string, extra: Record<string, unknown> = {}) =>
    invoke<{ issue: { id: string } }>("create_issue", { args: { workspaceId: s.workspaceId, teamId: s.teamId, title, ...extra } });
  const parent = await file("Ship the board", { stateId: columnOf(s, "started").id, priority: "high" });
  await invoke("update_issue", { args: { id: parent.issue.id, assigneeId: s.userId } });
  await file("Draw the cards", { parentId: parent.issue.id, stateId: columnOf(s, "completed").id });
  await file("Drag them about", { parentId: parent.issue.id });
  for (let i = 0; i < 7; i++) await file(`Small thing ${i + 1}`, { priority: ["low", "medium", "none"][i % 3] });
  // Some of the work is somebody's.
  const all = await invoke<{ id: string }[]>("list_issues", { teamId: s.teamId });
  for (const [i, issue] of all.entries()) if (i % 3 === 0) await invoke("update_issue", { args: { id: issue.id, assigneeId: s.userId } });
  return s;
}

function columnOf(s: Seeded, kind: string): Column {
  const found = s.columns.find((c) => c.kind === kind);
  if (!found) throw new Error(`no ${kind} column`);
  return found;
}

before(async () => {
  [browser, host] = await Promise.all([launchBrowser(), startHost()]);
  seeded = await seed();
  await host.reset();
});
after(async () => {
  await browser?.close();
  await host?.stop();
});

async function boardPage(name: string, body: (page: Page) => Promise<void>, colorScheme: "light" | "dark" = "light") {
  await withPage(
    browser,
    host,
    name,
    async (page) => {
      await waitForBoot(page);
      await page.waitForSelector(".board .card");
      await host.reset();
      await body(page);
    },
    { colorScheme },
  );
}

const cardIds = (page: Page, columnId: string) =>
  page.$$eval(`.board-column[data-group-key="${columnId}"] .card`, (cards) => cards.map((c) => (c as HTMLElement).dataset.issueId!));

async function centreOf(page: Page, selector: string) {
  const box = (await page.locator(selector).first().boundingBox())!;
  return { x: box.x + box.width / 2, y: box.y + box.height / 2, box };
}

// A press, a move of (dx, dy) in a few steps, and a release.
async function dragFrom(page: Page, from: { x: number; y: number }, to: { x: number; y: number }, steps = 6) {
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  await page.mouse.move(to.x, to.y, { steps });
  await page.mouse.up();
}

const moves = async () => (await host.calls()).filter((c) => c.command === "move_issue").map((c) => c.args.args as Record<string, unknown>);

test("screens: the seeded board, light and dark", async () => {
  mkdirSync(SHOTS, { recursive: true });
  for (const scheme of ["light", "dark"] as const) {
    await boardPage(
      `board ${scheme}`,
      async (page) => {
        assert.ok((await page.locator(".board .card").count()) >= 30);
        await page.setViewportSize({ width: 1600, height: 1000 });
        await page.screenshot({ path: join(SHOTS, `board-seeded-${scheme}.png`) });
      },
      scheme,
    );
  }
});

describe("pressing and dragging a card", () => {
  const cases = [
    { name: "released after 3 px it opens the task", dx: 3, opens: true },
    { name: "released after 5 px it moves the card", dx: 5, opens: false },
  ];
  for (const c of cases) {
    test(c.name, async () => {
      await boardPage(c.name, async (page) => {
        const todo = columnOf(seeded, "unstarted").id;
        const id = (await cardIds(page, todo))[1]!;
        const { x, y } = await centreOf(page, `.card[data-issue-id="${id}"]`);
        await dragFrom(page, { x, y }, { x: x + c.dx, y }, 2);
        await pause(200);
        const selected = await page.locator(`.card[data-issue-id="${id}"]`).evaluate((n) => n.classList.contains("is-selected"));
        assert.equal(selected, c.opens);
        assert.equal((await moves()).length, c.opens ? 0 : 1);
        assert.equal(await page.locator(".card-ghost").count(), 0);
        assert.equal(await page.evaluate(() => document.body.classList.contains("is-dragging")), false);
      });
    });
  }

  test("a drop at the top of another column goes before its first card", async () => {
    await boardPage("drop at the top", async (page) => {
      const from = columnOf(seeded, "backlog").id;
      const to = columnOf(seeded, "started").id;
      const id = (await cardIds(page, from))[0]!;
      const first = (await cardIds(page, to))[0]!;
      const start = await centreOf(page, `.card[data-issue-id="${id}"]`);
      const target = await centreOf(page, `.card[data-issue-id="${first}"]`);
      await dragFrom(page, start, { x: target.x, y: target.box.y + 4 });
      await eventually(async () => (await moves()).length === 1, "the move");
      await pause(150);
      assert.deepEqual(await moves(), [{ id, stateId: to, after: null, before: first }]);
      assert.deepEqual((await cardIds(page, to)).slice(0, 2), [id, first]);
    });
  });

  // Where the pointer is let go, and which column that means.
  const lanes: { name: string; at: (page: Page) => Promise<{ x: number; y: number; column: string }> }[] = [
    {
      name: "below the shortest column lands in that column, at its end",
      at: async (page) => {
        const boxes = await page.$$eval(".board-column", (cols) =>
          cols.map((c) => ({ key: (c as HTMLElement).dataset.groupKey!, ...c.getBoundingClientRect().toJSON() })),
        );
        const shortest = boxes.reduce((a, b) => (b.bottom < a.bottom ? b : a));
        return { x: shortest.left + shortest.width / 2, y: Math.min(shortest.bottom + 60, 780), column: shortest.key };
      },
    },
    {
      name: "in the gap between two columns lands in the nearer one",
      at: async (page) => {
        const boxes = await page.$$eval(".board-column", (cols) => cols.map((c) => ({ key: (c as HTMLElement).dataset.groupKey!, ...c.getBoundingClientRect().toJSON() })));
        const [left, right] = [boxes[1]!, boxes[2]!];
        return { x: right.left - (right.left - left.right) / 4, y: left.top + 60, column: right.key };
      },
    },
  ];
  for (const lane of lanes) {
    test(lane.name, async () => {
      await boardPage(lane.name, async (page) => {
        const point = await lane.at(page);
        const source = seeded.columns.find((c) => c.id !== point.column)!.id;
        const id = (await cardIds(page, source)).at(-1)!;
        const start = await centreOf(page, `.card[data-issue-id="${id}"]`);
        await dragFrom(page, start, point, 10);
        await eventually(async () => (await moves()).length === 1, "the move");
        const [move] = await moves();
        assert.equal(move!.stateId, point.column);
        assert.ok((await cardIds(page, point.column)).includes(id));
      });
    });
  }
});

describe("after the drop", () => {
  const refusals = [
    { name: "a refused move puts the card back with the command's message", error: { code: "conflict", message: "That column is locked." }, shown: "That column is locked." },
    { name: "a failed move puts the card back with the board's own sentence", error: { code: "database-error", message: "disk I/O error" }, shown: "That didn't save — put it back." },
  ];
  for (const c of refusals) {
    test(c.name, async () => {
      await boardPage(c.name, async (page) => {
        const from = columnOf(seeded, "unstarted").id;
        const to = columnOf(seeded, "started").id;
        const before = await cardIds(page, from);
        const id = before[1]!;
        await host.failNext("move_issue", c.error);
        const start = await centreOf(page, `.card[data-issue-id="${id}"]`);
        const target = await centreOf(page, `.board-column[data-group-key="${to}"] .card`);
        await dragFrom(page, start, target);
        await eventually(async () => (await page.locator(".toast.is-visible").textContent()) === c.shown, "the message");
        assert.deepEqual(await cardIds(page, from), before);
        assert.ok(!(await cardIds(page, to)).includes(id));
        const count = await page.locator(`.board-column[data-group-key="${from}"] .board-column-count`).textContent();
        assert.equal(count, String(before.length));
      });
    });
  }

  test("a drop into a finished column strikes the card through before the command answers", async () => {
    await boardPage("strike through", async (page) => {
      const from = columnOf(seeded, "unstarted").id;
      const done = columnOf(seeded, "completed").id;
      const id = (await cardIds(page, from))[0]!;
      await host.delayNext("move_issue", 1500);
      const start = await centreOf(page, `.card[data-issue-id="${id}"]`);
      const target = await centreOf(page, `.board-column[data-group-key="${done}"] .card`);
      await dragFrom(page, start, target);
      const card = page.locator(`.board-column[data-group-key="${done}"] .card[data-issue-id="${id}"]`);
      assert.equal(await card.evaluate((n) => n.classList.contains("is-done")), true);
      assert.match(await card.locator(".card-title").evaluate((n) => getComputedStyle(n).textDecorationLine), /line-through/);
      await eventually(async () => countCalls(await host.calls(), "move_issue") === 1, "one move");
    });
  });
});

describe("filing from a column", () => {
  test("the column's button files in that column and names the task", async () => {
    await boardPage("file in a column", async (page) => {
      const started = columnOf(seeded, "started");
      await page.locator(`.board-column[data-group-key="${started.id}"] .board-column-add`).click();
      await page.waitForSelector(".ask input");
      assert.equal(await page.locator(".ask-title").textContent(), "New task");
      assert.equal(await page.locator(".ask .field-label").textContent(), "Called");
      assert.equal(await page.locator(".ask input").getAttribute("placeholder"), "What needs doing?");
      await page.locator(".ask input").fill("Write the release notes");
      mkdirSync(SHOTS, { recursive: true });
      await page.screenshot({ path: join(SHOTS, "board-new-task.png") });
      await page.keyboard.press("Enter");
      await eventually(async () => /^Added [A-Z]+-\d+$/.test((await page.locator(".toast.is-visible").textContent()) ?? ""), "the toast");
      const [call] = (await host.calls()).filter((c) => c.command === "create_issue");
      assert.equal((call!.args.args as { stateId: string }).stateId, started.id);
      const titles = await page.$$eval(`.board-column[data-group-key="${started.id}"] .card-title`, (n) => n.map((e) => e.textContent));
      assert.ok(titles.includes("Write the release notes"));
    });
  });

  test("a refused filing shows the command's message and files nothing", async () => {
    await boardPage("refused filing", async (page) => {
      await host.failNext("create_issue", { code: "invalid", message: "A title cannot be longer than 500 characters." });
      await page.locator(".board-column-add").first().click();
      await page.locator(".ask input").fill("Too long, say");
      await page.keyboard.press("Enter");
      await eventually(async () => (await page.locator(".toast.is-visible").textContent()) === "A title cannot be longer than 500 characters.", "the message");
      assert.equal(countCalls(await host.calls(), "run_view"), 0);
    });
  });
});

describe("the column editor", () => {
  test("a new column starts as to-do in grey with the automatic icon, and saving adds it", async () => {
    await boardPage("add a column", async (page) => {
      await page.locator(".board-add-column").click();
      await page.waitForSelector(".column-editor");
      assert.equal(await page.locator(".column-editor").getAttribute("aria-label"), "Add a column");
      assert.equal(await page.locator(".column-editor-save").isDisabled(), true);
      assert.equal(await page.locator('select[aria-label="What this column means"]').inputValue(), "unstarted");
      assert.equal(await page.locator(".column-color").inputValue(), "#6b7280");
      assert.equal(await page.locator(".column-icon.is-active").getAttribute("aria-label"), "Follow the status");
      await page.locator('input[aria-label="Column name"]').fill("Review");
      await page.locator('.column-icon[data-icon="bell"]').click();
      assert.deepEqual(await page.$$eval(".column-icon.is-active", (n) => n.map((e) => (e as HTMLElement).dataset.icon)), ["bell"]);
      mkdirSync(SHOTS, { recursive: true });
      await page.screenshot({ path: join(SHOTS, "board-column-editor.png") });
      await page.locator(".column-editor-save").click();
      await eventually(async () => (await page.locator(".board-column-title", { hasText: "Review" }).count()) === 1, "the new column");
      const [call] = (await host.calls()).filter((c) => c.command === "create_workflow_state");
      assert.deepEqual(call!.args.args, { teamId: seeded.teamId, name: "Review", kind: "unstarted", color: "#6b7280", icon: "bell" });
      assert.equal(await page.locator(".column-editor:not(.is-closing)").count(), 0);
    });
  });

  test("a name the domain refuses keeps the editor open with its message", async () => {
    await boardPage("refused name", async (page) => {
      await page.locator(".board-column-edit").first().click();
      await host.failNext("update_workflow_state", { code: "conflict", message: "There is already a column called Done." });
      await page.locator('input[aria-label="Column name"]').fill("Done");
      await page.locator(".column-editor-save").click();
      await eventually(async () => (await page.locator(".column-editor-problem").textContent()) === "There is already a column called Done.", "the problem");
      assert.equal(await page.locator(".column-editor:not(.is-closing)").count(), 1);
    });
  });

  // Deleting asks twice; a column holding work says where the work goes.
  const deletions = [
    { name: "an empty column asks once more and sends no destination", title: () => "Review", sentence: "This column is empty.", armed: "Really delete?", moveTo: () => null },
    {
      name: "a column with one task moves it to the first other column",
      title: () => columnOf(seeded, "canceled").name,
      sentence: "1 task is in this column. Move them to:",
      armed: "Move 1 and delete?",
      moveTo: () => seeded.columns.find((c) => c.kind !== "canceled")!.id,
    },
  ];
  for (const c of deletions) {
    test(c.name, async () => {
      await boardPage(c.name, async (page) => {
        const title = c.title();
        const column = page.locator(".board-column", { has: page.locator(".board-column-title", { hasText: title }) });
        if ((await column.locator(".card").count()) > 1) {
          // Leaves one card in it: the sentence counts what the board drew.
          for (const id of (await column.locator(".card").evaluateAll((n) => n.map((e) => (e as HTMLElement).dataset.issueId))).slice(1)) {
            await invoke("delete_issue", { id });
          }
          await page.reload();
          await waitForBoot(page);
          await host.reset();
        }
        await column.locator(".board-column-edit").click();
        assert.equal(await page.locator(".column-editor-delete-text").textContent(), c.sentence);
        const button = page.locator(".column-editor-delete-button");
        await button.click();
        assert.equal(await button.textContent(), c.armed);
        assert.equal(countCalls(await host.calls(), "delete_workflow_state"), 0);
        await button.click();
        await eventually(async () => countCalls(await host.calls(), "delete_workflow_state") === 1, "the delete");
        const [call] = (await host.calls()).filter((x) => x.command === "delete_workflow_state");
        assert.equal(call!.args.moveTo ?? null, c.moveTo());
        await eventually(async () => (await page.locator(".board-column-title", { hasText: title }).count()) === 0, "the column gone");
      });
    });
  }
});

// Boards drawn from a cache of the test's own, through the harness.
const harnessPage = (name: string, body: (page: Page) => Promise<void>) => withHarness(browser, host, name, harness, async () => undefined, body);

// Draws `groups` grouped by `groupBy` into a fresh container; opened tasks land in window.opened.
type Row = Record<string, any>;

async function drawBoard(
  page: Page,
  setup: { groupBy: string; tasks: Row[]; labels?: Row[]; issueLabels?: Record<string, string[]>; columns?: Row[]; filters?: Row[] },
) {
  await page.evaluate((s) => {
    const w = window as unknown as { board: any; opened: string[]; filed: (string | null)[] };
    const { store, renderBoard } = w.board;
    const columns = s.columns ?? [
      { id: "todo", name: "Todo", kind: "unstarted", color: "#6b7280", icon: "" },
      { id: "done", name: "Done", kind: "completed", color: "#22c55e", icon: "" },
    ];
    store.reset();
    store.hydrate({
      workspace: { id: "w", name: "Home" },
      currentUserId: "me",
      teams: [{ id: "eng", name: "Engineering", key: "ENG" }],
      activeTeam: "eng",
      states: columns,
      issues: s.tasks,
      people: [{ id: "me", displayName: "Mara Quist" }],
      labels: s.labels ?? [],
      issueLabels: s.issueLabels ?? {},
      vocabulary: "plain",
      terms: [{ key: "issue", singular: "Task", plural: "Tasks" }],
      theme: "light",
      density: "comfortable",
      platform: "platform-linux",
      firstRun: false,
    });
    const groups =
      s.groupBy === "state"
        ? columns.map((c: Row) => ({ key: c.id, label: c.name, color: "", stateKind: c.kind, issues: s.tasks.filter((t: Row) => t.stateId === c.id) }))
        : [{ key: "me", label: "Mara Quist", color: "", issues: s.tasks }];
    store.patch({ spec: { ...store.defaultSpec(), groupBy: s.groupBy, filters: s.filters ?? [] }, groups });
    w.opened = [];
    w.filed = [];
    // Beside the page's own board, which a refresh of the page may redraw.
    document.querySelector("#harness-board")?.remove();
    (document.querySelector("#app") as HTMLElement).style.display = "none";
    const area = document.createElement("div");
    area.id = "harness-board";
    area.className = "workspace-area";
    document.body.prepend(area);
    renderBoard(area, { onOpenIssue: (id: string) => w.opened.push(id), onCreateIssue: (stateId: string | null) => w.filed.push(stateId), toast: () => undefined, onColumnsChanged: () => undefined });
  }, setup);
}

const task = (id: string, extra: Record<string, unknown> = {}) => ({ id, teamId: "eng", number: Number(id.slice(1)), title: `Task ${id}`, stateId: "todo", priority: "none", ...extra });

test("a board grouped by owner is read-only: a press opens, nothing drags, no column tools", async () => {
  await harnessPage("owner board", async (page) => {
    await drawBoard(page, { groupBy: "assignee", tasks: [task("t1", { assigneeId: "me" }), task("t2", { assigneeId: "me" })] });
    const { x, y } = await centreOf(page, '#harness-board .card[data-issue-id="t1"]');
    await page.mouse.move(x, y);
    await page.mouse.down();
    await page.mouse.move(x + 80, y + 40, { steps: 5 });
    assert.equal(await page.locator(".card-ghost").count(), 0);
    await page.mouse.up();
    assert.deepEqual(await page.evaluate(() => (window as unknown as { opened: string[] }).opened), ["t1"]);
    for (const tool of [".board-add-column", ".board-column-add", ".board-column-edit"]) assert.equal(await page.locator(`#harness-board ${tool}`).count(), 0, tool);
  });
});

describe("an empty board", () => {
  const cases = [
    { name: "with no filters offers to file the first task", filters: [], title: "Nothing here yet", hint: "Press C to add your first task.", button: true },
    { name: "with a filter says nothing matches", filters: [{ field: "priority", in_: ["urgent"] }], title: "Nothing matches", hint: "Try clearing a filter, or search for something else.", button: false },
  ];
  for (const c of cases) {
    test(c.name, async () => {
      await harnessPage(c.name, async (page) => {
        await drawBoard(page, { groupBy: "state", tasks: [], filters: c.filters });
        assert.equal(await page.locator("#harness-board .empty-state-title").textContent(), c.title);
        assert.equal(await page.locator("#harness-board .empty-state-hint").textContent(), c.hint);
        const button = page.locator("#harness-board .empty-state-action");
        assert.equal(await button.count(), c.button ? 1 : 0);
        if (!c.button) return;
        assert.equal(await button.textContent(), "New task");
        await button.click();
        assert.deepEqual(await page.evaluate(() => (window as unknown as { filed: unknown[] }).filed), [null]);
      });
    });
  }
});

describe("the card", () => {
  const yesterday = "2026-03-01T12:00:00Z";
  const tags = ["Bug", "Design", "Import", "Data"].map((name, i) => ({ id: `l${i}`, name, color: ["#e5484d", "#1f6feb", "#22c55e", "#f76808"][i] }));
  test("four tags give three chips and +1; due yesterday is overdue unless finished; sub-task progress", async () => {
    await harnessPage("card marks", async (page) => {
      await drawBoard(page, {
        groupBy: "state",
        labels: tags,
        issueLabels: { t1: tags.map((t) => t.id) },
        tasks: [
          task("t1", { dueDate: yesterday }),
          task("t2", { dueDate: yesterday, stateId: "done" }),
          task("t3", { parentId: "t1", stateId: "done" }),
          task("t4", { parentId: "t1" }),
        ],
      });
      const card = (id: string) => page.locator(`#harness-board .card[data-issue-id="${id}"]`);
      assert.deepEqual(await card("t1").locator(".chip").allTextContents(), ["Bug", "Design", "Import", "+1"]);
      assert.match((await card("t1").getAttribute("style")) ?? "", /--card-wash: linear-gradient/);
      const due = (id: string) => card(id).locator(".card-due");
      assert.equal(await due("t1").textContent(), "Yesterday");
      assert.equal(await due("t1").getAttribute("aria-label"), "Overdue: Yesterday");
      assert.equal(await due("t2").getAttribute("aria-label"), "Due Yesterday");
      assert.equal(await card("t1").locator(".card-progress-text").textContent(), "1/2");
      assert.equal(await card("t1").locator(".card-progress-fill").evaluate((n) => (n as HTMLElement).style.width), "50%");
      assert.equal(await card("t4").locator(".card-progress").count(), 0);
    });
  });

  test("hostile titles, tags and column names are drawn as text", async () => {
    await harnessPage("hostile cards", async (page) => {
      for (const text of HOSTILE_TEXTS) {
        await drawBoard(page, {
          groupBy: "state",
          columns: [{ id: "todo", name: text, kind: "unstarted", color: "#6b7280", icon: "" }],
          labels: [{ id: "l1", name: text, color: "#e5484d" }],
          issueLabels: { t1: ["l1"] },
          tasks: [task("t1", { title: text })],
        });
        await expectDrawnAsText(page, page.locator("#harness-board .card-title"), text);
        await expectDrawnAsText(page, page.locator("#harness-board .chip"), text);
        await expectDrawnAsText(page, page.locator("#harness-board .board-column-title"), text);
      }
    });
  });
});

test("a column of two thousand keeps a few hundred cards in the document; the bottom shows the last; an opened task is shown", async () => {
  await harnessPage("two thousand cards", async (page) => {
    const tasks = Array.from({ length: 2000 }, (_, i) => task(`t${i + 1}`, i % 7 === 0 ? { title: `Task t${i + 1} with a title long enough to wrap onto a second line of the card` } : {}));
    await drawBoard(page, { groupBy: "state", tasks });
    await page.clock.runFor(100);
    const drawn = () => page.locator("#harness-board .card").count();
    // Whether the task's card is drawn and wholly in the window's sight.
    const shown = (id: string) =>
      page.evaluate((key) => {
        const box = document.querySelector(`#harness-board .card[data-issue-id="${key}"]`)?.getBoundingClientRect();
        return !!box && box.top >= -1 && box.bottom <= window.innerHeight + 1;
      }, id);
    assert.ok((await drawn()) <= 300, `a window of cards (${await drawn()})`);
    await eventuallyOn(
      page,
      async () => {
        await page.evaluate(() => window.scrollTo(0, document.documentElement.scrollHeight));
        return shown("t2000");
      },
      "the last card at the bottom",
    );
    assert.ok((await drawn()) <= 300, `still a window of cards (${await drawn()})`);
    assert.equal(await page.locator('#harness-board .card[data-issue-id="t1"]').count(), 0);
    await page.evaluate(() => (window as unknown as { board: any }).board.store.patch({ selectedIssue: "t3" }));
    await eventuallyOn(page, () => shown("t3"), "the opened task's card in sight");
    assert.ok((await drawn()) <= 300, `a window of cards at the top again (${await drawn()})`);
  });
});

describe("templates", () => {
  // The page's own cache is not reachable, so the harness's copy is hydrated
  // from the real bootstrap and its actions run against the host.
  async function withActions(page: Page) {
    await page.evaluate(async () => {
      const { store, api } = (window as unknown as { board: any }).board;
      store.reset();
      store.hydrate(await api.bootstrap());
      (window as unknown as { say: (m: string) => void }).say = (m: string) => ((window as unknown as { said: string[] }).said ??= []).push(m);
    });
  }
  const said = (page: Page) => page.evaluate(() => (window as unknown as { said?: string[] }).said ?? []);

  test("saving with no task open says so and asks nothing", async () => {
    await harnessPage("save template without a task", async (page) => {
      await withActions(page);
      await page.evaluate(() => ((w) => w.board.tasks.saveAsTemplate(w.say))(window as unknown as { board: any; say: unknown }));
      assert.deepEqual(await said(page), ["Open a task first, then save it as a template."]);
      assert.equal(await page.locator(".ask").count(), 0);
    });
  });

  test("a task filed from a template; deleting the only one leaves the chooser open and empty", async () => {
    await invoke("create_template", {
      workspaceId: seeded.workspaceId,
      teamId: seeded.teamId,
      name: "Weekly review",
      payload: { title: "Review the week", description: "", priority: "medium", estimate: null, labelIds: [], dueInDays: null },
    });
    await harnessPage("from a template", async (page) => {
      await withActions(page);
      await page.evaluate(() => void ((w) => w.board.tasks.newFromTemplate(w.say))(window as unknown as { board: any; say: unknown }));
      await page.locator(".choice", { hasText: "Weekly review" }).click();
      await eventually(async () => (await said(page)).some((m) => /^Added [A-Z]+-\d+$/.test(m)), "the toast");
      await page.clock.runFor(300);
      await page.evaluate(() => void ((w) => w.board.tasks.newFromTemplate(w.say))(window as unknown as { board: any; say: unknown }));
      await page.locator(".choice-remove").click();
      await eventually(async () => (await page.locator(".ask .ask-text.is-empty").textContent()) === "Nothing to choose from.", "the empty chooser");
      assert.ok((await said(page)).includes("Deleted “Weekly review”. Tasks already filed from it stay."));
    });
  });
});

// A long column keeps only the cards near the screen in the document; what
// a drop, a filing or an opening means never depends on which cards are drawn.
describe("a long column", () => {
  const LONG = 300;
  let long: { teamId: string; todo: string; backlog: string };
  let seededTeam = "";

  before(async () => {
    const team = await invoke<{ id: string }>("add_team", { workspaceId: seeded.workspaceId, name: "Long haul", key: "LNG" });
    const states = await invoke<Column[]>("list_workflow_states", { teamId: team.id });
    const id = (kind: string) => states.find((c) => c.kind === kind)!.id;
    long = { teamId: team.id, todo: id("unstarted"), backlog: id("backlog") };
    const teams = await invoke<{ id: string; name: string }[]>("list_teams", { workspaceId: seeded.workspaceId });
    seededTeam = teams.find((t) => t.id === seeded.teamId)!.name;
    const rows = Array.from({ length: LONG }, (_, i) => `"Long task ${i + 1}","unstarted"`);
    // The backlog is long enough to be windowed too, and much shorter than the to-do column.
    const backlog = Array.from({ length: 70 }, (_, i) => `"Later ${i + 1}","backlog"`);
    const text = ["Title,Status", ...backlog, ...rows].join("\n");
    await invoke("apply_import", { args: { workspaceId: seeded.workspaceId, teamId: team.id, text, statusMap: { unstarted: long.todo, backlog: long.backlog } } });
  });

  const todoIds = (page: Page) => cardIds(page, long.todo);

  const openTeam = async (page: Page, name: string, column: string) => {
    await page.locator(".side-team .side-row-label", { hasText: name }).first().click();
    await eventually(async () => (await cardIds(page, column)).length > 0, `the board of ${name}`);
  };

  // Drawn afresh: the page may have opened on the long team already.
  async function showLongTeam(page: Page): Promise<string[]> {
    await openTeam(page, seededTeam, columnOf(seeded, "unstarted").id);
    await host.reset();
    await openTeam(page, "Long haul", long.todo);
    const run = (await host.calls()).filter((c) => c.command === "run_view").at(-1)!;
    const groups = await invoke<{ key: string; issues: { id: string }[] }[]>("run_view", run.args);
    return groups.find((g) => g.key === long.todo)!.issues.map((i) => i.id);
  }

  const scroller = (page: Page) => page.locator(".view-content");

  // Scrolls the board to `share` of its height and lets the windows follow.
  async function scrollTo(page: Page, share: number): Promise<void> {
    await scroller(page).evaluate((n, s) => (n.scrollTop = (n.scrollHeight - n.clientHeight) * s), share);
    await page.clock.runFor(100);
  }

  // The drawn cards of the column that are wholly in sight, with their boxes.
  async function inSight(page: Page, column: string): Promise<{ id: string; top: number; bottom: number; x: number }[]> {
    return page.evaluate((key) => {
      const view = document.querySelector(".view-content")!.getBoundingClientRect();
      return [...document.querySelectorAll<HTMLElement>(`.board-column[data-group-key="${key}"] .card`)].flatMap((card) => {
        const r = card.getBoundingClientRect();
        return r.top >= view.top + 40 && r.bottom <= view.bottom ? [{ id: card.dataset.issueId!, top: r.top, bottom: r.bottom, x: r.left + r.width / 2 }] : [];
      });
    }, column);
  }

  test("scrolled through, it draws a window of cards, every card in the answer's order, under a header that stays", async () => {
    await boardPage("long column window", async (page) => {
      const expected = await showLongTeam(page);
      assert.equal(expected.length, LONG);
      const seen: string[] = [];
      let most = 0;
      for (let step = 0; step < 200; step++) {
        await page.clock.runFor(50);
        const drawn = await todoIds(page);
        most = Math.max(most, drawn.length);
        for (const id of drawn) if (!seen.includes(id)) seen.push(id);
        const end = await scroller(page).evaluate((n) => n.scrollTop + n.clientHeight >= n.scrollHeight - 1);
        if (end && seen.length === LONG) break;
        await scroller(page).evaluate((n) => n.scrollBy(0, n.clientHeight));
      }
      assert.deepEqual(seen, expected);
      assert.ok(most < LONG / 3, `at most a window of cards is drawn (${most})`);
      assert.equal(await page.locator(`.board-column[data-group-key="${long.todo}"] .board-column-count`).textContent(), String(LONG));
      const header = (await page.locator(`.board-column[data-group-key="${long.todo}"] .board-column-header`).boundingBox())!;
      const view = (await scroller(page).boundingBox())!;
      assert.ok(header.y >= view.y && header.y < view.y + 8, `the header stays at the top (${header.y} against ${view.y})`);
      assert.ok((await inSight(page, long.todo)).some((c) => c.id === expected.at(-1)), "the last card is in sight at the bottom");
    });
  });

  test("a drop mid-column, with the cards above not drawn, lands between the cards it is dropped between", async () => {
    await boardPage("long column drop between", async (page) => {
      const ids = await showLongTeam(page);
      await scrollTo(page, 0.5);
      assert.ok(!(await todoIds(page)).includes(ids[0]!), "the top of the column is not drawn");
      const cards = await inSight(page, long.todo);
      assert.ok(cards.length >= 4, `a screenful in sight (${cards.length})`);
      const [moved, , , target] = cards;
      const at = ids.indexOf(target!.id);
      // Over the top quarter of the target: the gap opens above it.
      await dragFrom(page, { x: moved!.x, y: (moved!.top + moved!.bottom) / 2 }, { x: target!.x, y: target!.top + (target!.bottom - target!.top) / 4 }, 8);
      await eventually(async () => (await moves()).length === 1, "the move");
      assert.deepEqual(await moves(), [{ id: moved!.id, stateId: long.todo, after: ids[at - 1], before: target!.id }]);
      await page.clock.runFor(100);
      const column = await todoIds(page);
      assert.deepEqual(column.slice(column.indexOf(moved!.id) - 1, column.indexOf(moved!.id) + 2), [ids[at - 1], moved!.id, target!.id]);
    });
  });

  test("a drop below a column whose cards are all out of the window lands at its end", async () => {
    await boardPage("long column drop past the drawn", async (page) => {
      const ids = await showLongTeam(page);
      const backlog = (await invoke<{ key: string; issues: { id: string }[] }[]>("run_view", (await host.calls()).filter((c) => c.command === "run_view").at(-1)!.args))
        .find((g) => g.key === long.backlog)!.issues.map((i) => i.id);
      await scrollTo(page, 0.6);
      assert.deepEqual(await cardIds(page, long.backlog), [], "the short column draws nothing down here");
      const [card] = await inSight(page, long.todo);
      const lane = (await page.locator(`.board-column[data-group-key="${long.backlog}"]`).boundingBox())!;
      await dragFrom(page, { x: card!.x, y: (card!.top + card!.bottom) / 2 }, { x: lane.x + lane.width / 2, y: card!.bottom + 100 }, 8);
      await eventually(async () => (await moves()).length === 1, "the move");
      assert.deepEqual(await moves(), [{ id: card!.id, stateId: long.backlog, after: backlog.at(-1), before: null }]);
      assert.ok(ids.includes(card!.id));
      await eventuallyOn(page, async () => (await page.locator(`.board-column[data-group-key="${long.backlog}"] .board-column-count`).textContent()) === String(backlog.length + 1), "the count");
      assert.equal(await page.locator(`.board-column[data-group-key="${long.todo}"] .board-column-count`).textContent(), String(LONG - 1));
    });
  });

  test("a task filed from the header, scrolled far off, is shown at once", async () => {
    await boardPage("long column filing", async (page) => {
      await showLongTeam(page);
      await scrollTo(page, 0.5);
      await page.locator(`.board-column[data-group-key="${long.todo}"] .board-column-add`).click();
      await page.locator(".ask input").fill("Filed far away");
      await page.keyboard.press("Enter");
      await eventually(async () => /^Added /.test((await page.locator(".toast.is-visible").textContent()) ?? ""), "the toast");
      const card = page.locator(`.board-column[data-group-key="${long.todo}"] .card`, { hasText: "Filed far away" });
      const box = (await card.boundingBox())!;
      const view = (await scroller(page).boundingBox())!;
      assert.ok(box.y >= view.y && box.y + box.height <= view.y + view.height, `the card is in sight (${box.y}, view ${view.y}..${view.y + view.height})`);
    });
  });

  // The focused card's id, and its top within its list (where it stands).
  const focusedCard = (page: Page) =>
    page.evaluate(() => {
      const card = document.activeElement as HTMLElement | null;
      const list = card?.closest(".board-column-cards");
      if (!card?.classList.contains("card") || !list) return null;
      return { id: card.dataset.issueId!, top: card.getBoundingClientRect().top - list.getBoundingClientRect().top };
    });

  test("a focused card scrolled out of the window keeps the focus, in its place, and Enter opens it", async () => {
    await boardPage("long column focus kept", async (page) => {
      const ids = await showLongTeam(page);
      await page.locator(`.card[data-issue-id="${ids[2]}"]`).focus();
      const before = (await focusedCard(page))!;
      assert.equal(before.id, ids[2]);
      await scrollTo(page, 0.5);
      await scrollTo(page, 0.5);
      const drawn = await todoIds(page);
      assert.ok(!drawn.includes(ids[1]!) && !drawn.includes(ids[3]!), "the window is far from the focused card");
      const kept = await focusedCard(page);
      assert.equal(kept?.id, ids[2], "the focus stays on the card");
      assert.ok(Math.abs(kept.top - before.top) <= 1, `it stands where it belongs (${kept.top} against ${before.top})`);
      await page.keyboard.press("Enter");
      await eventuallyOn(page, async () => (await page.locator(".detail-panel:not(.is-closing) .detail-title").inputValue().catch(() => "")) === "Long task 3", "the task opened");
    });
  });

  test("tabbing down the column reaches cards that were not drawn", async () => {
    await boardPage("long column keys", async (page) => {
      const ids = await showLongTeam(page);
      const first = await todoIds(page);
      const past = ids.find((id) => !first.includes(id))!;
      await page.locator(`.card[data-issue-id="${ids[0]}"]`).focus();
      await eventuallyOn(page, async () => {
        await page.keyboard.press("Tab");
        return page.evaluate((id) => (document.activeElement as HTMLElement | null)?.dataset.issueId === id, past);
      }, "focus on a card first drawn after the tabbing began");
      const focused = await page.evaluate(() => document.activeElement?.closest(".board-column")?.getAttribute("data-group-key"));
      assert.equal(focused, long.todo);
    });
  });
});
