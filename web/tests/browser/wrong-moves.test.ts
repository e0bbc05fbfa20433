// What a person trips over on the first screens: a drag under a sort, the
// titles of grouped columns, a stray Enter on a destructive question, keys
// beside the task panel, an archived task found again, a view or a panel that
// fails to load, and an empty team's board.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import type { Browser, Page } from "playwright-core";
import { addTask, addTeam, invokeOk, start, type Start } from "./chrome-seed";
import { countCalls, eventually, eventuallyOn, launchBrowser, runFromPalette, startHost, waitForBoot, withPage, type TestHost } from "./support";

let browser: Browser;
let host: TestHost;
let s: Start;
let columns: { id: string; name: string; kind: string }[];

before(async () => {
  [browser, host] = await Promise.all([launchBrowser(), startHost()]);
  s = await start(host);
  columns = await invokeOk(host, "list_workflow_states", { teamId: s.teamId });
});
after(async () => {
  await browser?.close();
  await host?.stop();
});

const columnKind = (kind: string) => columns.find((c) => c.kind === kind)!;

async function booted(page: Page): Promise<void> {
  await waitForBoot(page);
  await page.waitForSelector(".board .card");
  await host.reset();
}

const cardIds = (page: Page, columnId: string) =>
  page.$$eval(`.board-column[data-group-key="${columnId}"] .card`, (cards) => cards.map((c) => (c as HTMLElement).dataset.issueId!));

const toastSays = (page: Page, text: string) =>
  eventuallyOn(page, () => page.evaluate((t) => [...document.querySelectorAll(".toast")].some((n) => n.textContent === t), text), `the toast "${text}"`);

const toasts = (page: Page) => page.$$eval(".toast", (nodes) => nodes.map((n) => n.textContent ?? ""));

async function dragOnto(page: Page, fromId: string, toId: string): Promise<void> {
  const from = (await page.locator(`.card[data-issue-id="${fromId}"]`).boundingBox())!;
  const to = (await page.locator(`.card[data-issue-id="${toId}"]`).boundingBox())!;
  await page.mouse.move(from.x + from.width / 2, from.y + from.height / 2);
  await page.mouse.down();
  await page.mouse.move(to.x + to.width / 2, to.y + 4, { steps: 8 });
  await page.mouse.up();
}

describe("a drag under a sort", () => {
  const cases = [
    { name: "sorted by name, a drop within its column sends the column alone", fail: null, shown: null },
    {
      name: "a store's text never reaches the toast: the board says its own sentence",
      fail: { code: "invalid", message: "order key a5 >= a3" },
      shown: "That didn't save — put it back.",
    },
  ];
  for (const c of cases) {
    test(c.name, async () => {
      const todo = columnKind("unstarted").id;
      const a = await addTask(host, s, "Aardvark sorts first", { stateId: todo });
      const z = await addTask(host, s, "Zebra sorts last", { stateId: todo });
      await withPage(browser, host, c.name, async (page) => {
        await booted(page);
        await page.selectOption('select[aria-label="Sort"]', "title");
        await eventually(async () => (await cardIds(page, todo))[0] === a.id, "the sorted column");
        if (c.fail) await host.failNext("move_issue", c.fail);
        await dragOnto(page, z.id, a.id);
        await eventually(async () => countCalls(await host.calls(), "move_issue") === 1, "the move");
        const [move] = (await host.calls()).filter((x) => x.command === "move_issue");
        assert.deepEqual(move!.args.args, { id: z.id, stateId: todo, after: null, before: null });
        if (c.shown) await toastSays(page, c.shown);
        else await eventually(async () => (await host.calls()).some((x) => x.command === "run_view"), "the view again");
        assert.ok(!(await toasts(page)).some((t) => t.includes("order key")), "no store text");
        // The sort decides the order within the column, before and after the answer.
        await eventually(async () => (await cardIds(page, todo)).indexOf(a.id) < (await cardIds(page, todo)).indexOf(z.id), "the sorted order");
      });
      await invokeOk(host, "delete_issue", { id: a.id });
      await invokeOk(host, "delete_issue", { id: z.id });
    });
  }
});

test("grouped by owner, a column is titled with the person's name, the local user's as You", async () => {
  const mine = await addTask(host, s, "Mine to do");
  await invokeOk(host, "update_issue", { args: { id: mine.id, assigneeId: s.userId } });
  await withPage(browser, host, "owner titles", async (page) => {
    await booted(page);
    await page.selectOption('select[aria-label="Group"]', "assignee");
    await eventually(async () => (await page.locator(".board-column").count()) === 2, "two groups");
    const titles = await page.$$eval(".board-column-title", (n) => n.map((e) => e.textContent));
    assert.deepEqual([...titles].sort(), ["Nobody", "You"]);
  });
  await invokeOk(host, "delete_issue", { id: mine.id });
});

describe("a destructive question has the focus on Cancel", () => {
  const ways = [
    {
      name: "the card menu's Delete",
      ask: async (page: Page, id: string) => {
        await page.locator(`.card[data-issue-id="${id}"]`).click({ button: "right" });
        await page.locator('.card-menu [data-action="delete"]').click();
      },
    },
    {
      name: "the task panel's Delete",
      ask: async (page: Page, id: string) => {
        await page.locator(`.card[data-issue-id="${id}"]`).click();
        await page.locator('.detail-panel button[aria-label="Delete this task"]').click();
      },
    },
  ];
  for (const way of ways) {
    test(`${way.name}: a stray Enter deletes nothing`, async () => {
      const task = await addTask(host, s, `Kept through ${way.name}`);
      await withPage(browser, host, way.name, async (page) => {
        await booted(page);
        await way.ask(page, task.id);
        await page.waitForSelector(".ask .ask-confirm");
        await eventuallyOn(page, () => page.evaluate(() => document.activeElement?.textContent === "Cancel"), "the focus on Cancel");
        await page.keyboard.press("Enter");
        await page.waitForFunction(() => !document.querySelector(".ask:not(.is-closing)"));
        assert.equal(countCalls(await host.calls(), "delete_issue"), 0);
        assert.equal((await host.invoke("issue_detail", { id: task.id })).ok, true);
      });
      await invokeOk(host, "delete_issue", { id: task.id });
    });
  }
});

test("beside the open task panel, with the focus outside its fields, the single keys work", async () => {
  const keys = [
    { key: "?", shows: ".shortcuts-sheet" },
    { key: "c", shows: ".ask" },
  ];
  for (const k of keys) {
    await withPage(browser, host, `key ${k.key} beside the panel`, async (page) => {
      await booted(page);
      await page.locator(".board .card").first().click();
      await page.waitForSelector(".detail-panel .detail-body");
      await page.locator(".detail-ref").click();
      await page.keyboard.press(k.key);
      await eventuallyOn(page, () => page.locator(`${k.shows}:not(.is-closing)`).count(), `${k.shows} after ${k.key}`);
    });
  }
});

test("an archived task found by the palette opens, and its panel brings it back", async () => {
  const task = await addTask(host, s, "Quarterly filing of receipts");
  await invokeOk(host, "update_issue", { args: { id: task.id, archived: true } });
  await withPage(browser, host, "archived task", async (page) => {
    await booted(page);
    await page.keyboard.press("Control+k");
    await page.locator(".palette-input").fill("Quarterly filing");
    const hit = page.locator(".palette-item", { hasText: "Quarterly filing of receipts" });
    await eventually(() => hit.count(), "the hit");
    await page.keyboard.press("Enter");
    await page.waitForSelector(".detail-panel .detail-body");
    assert.equal(await page.locator(".detail-panel .detail-title").inputValue(), "Quarterly filing of receipts");
    await page.locator(".detail-archived button", { hasText: "Bring it back" }).click();
    await eventually(async () => (await page.locator(`.board .card[data-issue-id="${task.id}"]`).count()) === 1, "the card back on the board");
    const stored = await invokeOk<{ issue: { archivedAt: string | null } }>(host, "issue_detail", { id: task.id });
    assert.equal(stored.issue.archivedAt ?? null, null);
  });
  await invokeOk(host, "delete_issue", { id: task.id });
});

describe("a failure keeps a way forward", () => {
  test("a view that fails at the start shows the board's sentence and tries again", async () => {
    await host.failNext("run_view", { code: "database-error", message: "disk I/O error" });
    await withPage(browser, host, "view fails at start", async (page) => {
      await waitForBoot(page);
      const problem = page.locator(".view-content .empty-state");
      await eventuallyOn(page, () => problem.count(), "the empty state");
      assert.equal(await problem.locator(".empty-state-title").textContent(), "Couldn't load this view");
      assert.ok(!((await problem.textContent()) ?? "").includes("disk I/O"));
      await problem.locator("button", { hasText: "Try again" }).click();
      await page.waitForSelector(".board .card");
    });
  });

  test("a task panel that fails to load can be closed", async () => {
    await withPage(browser, host, "panel fails", async (page) => {
      await booted(page);
      await host.failNext("issue_detail", { code: "database-error", message: "disk I/O error" });
      await page.locator(".board .card").first().click();
      const failure = page.locator(".detail-panel .detail-failed");
      await failure.waitFor();
      assert.ok(!((await failure.textContent()) ?? "").includes("disk I/O"));
      await page.locator('.detail-panel button[aria-label="Close"]').click();
      await page.waitForFunction(() => !document.querySelector(".detail-panel:not(.is-closing)"));
    });
  });
});

test("an empty team's board shows its columns, the sentence inside the board", async () => {
  const team = await addTeam(host, s, "Quiet team", "QT");
  await withPage(browser, host, "empty team", async (page) => {
    await booted(page);
    await page.locator(".side-row-label", { hasText: "Quiet team" }).click();
    await eventuallyOn(page, () => page.evaluate(() => document.querySelectorAll(".board .board-column").length >= 3), "the columns");
    const note = page.locator(".board .empty-state");
    assert.equal(await note.locator(".empty-state-title").textContent(), "Nothing here yet");
    assert.equal(await page.locator(".board .board-column-edit").count() >= 3, true, "the columns can be edited");
    assert.equal(await page.locator(".board .card").count(), 0);
  });
  void team;
});

test("recent changes: the sample is nobody's change, and a batch put back is offered no more", async () => {
  const fresh = await startHost();
  try {
    await withPage(browser, fresh, "recent changes", async (page) => {
      await waitForBoot(page);
      const open = async (shows: string) => {
        await runFromPalette(page, "What changed lately");
        await eventuallyOn(page, () => page.locator(`.recent-changes-panel:not(.is-closing) ${shows}`).count(), shows).catch(async (error) => {
          throw new Error(`${error.message}; the page shows: ${await page.locator("body").innerText()}`);
        });
      };
      const undoTexts = () => page.$$eval(".change-batch", (n) => n.map((b) => (b.querySelector(".change-undo") ?? b.querySelector(".change-fixed"))?.textContent));
      await open(".empty-state");
      assert.equal(await page.locator(".recent-changes-panel .empty-state-title").textContent(), "Nothing has changed yet.");
      await page.keyboard.press("Escape");
      await eventuallyOn(page, () => page.evaluate(() => !document.querySelector(".recent-changes-panel")), "the panel gone");

      // The person's first edit: the priority of the first card, in its panel.
      await page.locator(".board .card").first().click();
      await page.locator('.detail-panel select[aria-label="Priority"]').selectOption("high");
      await eventually(async () => (await fresh.calls()).some((c) => c.command === "update_issue"), "the edit");
      await page.locator(".detail-panel .detail-close").click();
      await eventuallyOn(page, () => page.evaluate(() => !document.querySelector(".detail-panel")), "the task panel gone");
      await open(".change-batch");
      assert.deepEqual(await page.$$eval(".change-words", (n) => n.map((e) => e.textContent)), ["set priority to Important"]);
      assert.deepEqual(await undoTexts(), ["Put 1 change back"]);
      await page.locator(".change-undo").click();
      await page.locator(".ask-confirm", { hasText: "Put it back" }).click();
      await eventuallyOn(page, () => page.evaluate(() => !document.querySelector(".recent-changes-panel")), "the panel gone");
      // Put back at once, the put-back joins the batch, and the two net nothing.
      await open(".change-fixed");
      assert.deepEqual(await undoTexts(), ["Already put back, or changed again since."]);
    });
  } finally {
    await fresh.stop();
  }
});

describe("the words a person reads", () => {
  test("a new team's hint names the key being typed", async () => {
    await withPage(browser, host, "team key hint", async (page) => {
      await booted(page);
      await page.locator('.side-action[aria-label="New team"]').click();
      await page.locator('.ask input[name="name"]').fill("Platform");
      const hint = page.locator(".ask .field-hint");
      const key = await page.locator('.ask input[name="key"]').inputValue();
      assert.match((await hint.textContent()) ?? "", new RegExp(`^Tasks here will be ${key}-1, ${key}-2,`));
      await page.locator('.ask input[name="key"]').fill("WEB");
      assert.match((await hint.textContent()) ?? "", /^Tasks here will be WEB-1, WEB-2,/);
      await page.keyboard.press("Escape");
    });
  });

  test("a comment found by the palette is titled with its task", async () => {
    const task = await addTask(host, s, "Paint the bike shed");
    await invokeOk(host, "add_comment", { issueId: task.id, body: "zebra crossing colours agreed", parentId: null });
    await withPage(browser, host, "comment hit", async (page) => {
      await booted(page);
      await page.keyboard.press("Control+k");
      await page.locator(".palette-input").fill("zebra crossing");
      const found = page.locator(".palette-item", { hasText: "zebra" });
      await eventually(() => found.count(), "the comment hit");
      assert.match((await found.first().locator(".palette-item-label").textContent()) ?? "", /^PRD-\d+ {2}Paint the bike shed$/);
    });
    await invokeOk(host, "delete_issue", { id: task.id });
  });

  test("the running cycle's toast names it", async () => {
    await withPage(browser, host, "cycle toast", async (page) => {
      await booted(page);
      await page.locator(".cycle-now").click();
      await toastSays(page, "Cycle 1: the work in it.");
    });
  });
});
