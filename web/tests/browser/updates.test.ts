// The updates panel behind the bell and the recent changes panel of the
// palette, against the real host. Updates and older changes come from other
// people and other times, so they are written straight into the database.
import assert from "node:assert/strict";
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import { after, before, describe, test } from "node:test";
import type { Browser, Page } from "playwright-core";
import { addTask, invokeOk, runSql, sqlText, start, type Start } from "./chrome-seed";
import { expectDrawnAsText, expectNoPayloadRan, HOSTILE_TEXTS, WATCH_VIOLATIONS } from "./hostile-texts";
import { countCalls, eventually, launchBrowser, startHost, untilInPage, waitForBoot, withPage, type TestHost } from "./support";

let browser: Browser;
let host: TestHost;
let seed: Start;

interface Task {
  id: string;
  title: string;
  reference: string;
}

let teamKey = "";
let login: Task;
let backups: Task;
// Archived, so the window has no copy of it.
let archived: Task;
const hostile: Task[] = [];
const BEA = "u-bea";
// The ids of the batch of six whose four priority steps can be put back.
const SIX = ["s4-a", "s4-b", "s4-c", "s4-d", "s4-e", "s4-f"];

const SHOTS = process.env.WENLO_BROWSER_FAILURES ? join(process.env.WENLO_BROWSER_FAILURES, "..", "screens") : "screens";

async function task(title: string, extra: Record<string, unknown> = {}): Promise<Task> {
  const made = await addTask(host, seed, title, extra);
  return { id: made.id, title, reference: `${teamKey}-${made.number}` };
}

function addUser(id: string, name: string): string {
  return `INSERT INTO users (id, email, display_name, avatar_url, created_at) VALUES (${sqlText(id)}, ${sqlText(`${id}@example.com`)}, ${sqlText(name)}, NULL, '2026-01-01T00:00:00Z');`;
}

function activity(id: string, issueId: string, actor: string, payload: unknown, at: string, via = "app"): string {
  return `INSERT INTO activities (id, issue_id, actor_id, payload, created_at, via) VALUES (${sqlText(id)}, ${sqlText(issueId)}, ${sqlText(actor)}, ${sqlText(JSON.stringify(payload))}, ${sqlText(at)}, ${sqlText(via)});`;
}

interface Seeded {
  id: string;
  issue: Task;
  actor: string | null;
  payload: Record<string, unknown>;
  at: string;
  readAt?: string;
}

function seedInbox(updates: Seeded[]): void {
  const rows = updates.map(
    (u) =>
      `INSERT INTO notifications (id, workspace_id, user_id, issue_id, actor_id, payload, created_at, read_at) VALUES (${sqlText(u.id)}, ${sqlText(seed.workspaceId)}, ${sqlText(seed.userId)}, ${sqlText(u.issue.id)}, ${sqlText(u.actor)}, ${sqlText(JSON.stringify(u.payload))}, ${sqlText(u.at)}, ${sqlText(u.readAt ?? null)});`,
  );
  runSql(host, ["DELETE FROM notifications;", ...rows].join("\n"));
}

// Four kinds, two unread; the page's clock stands at 09:30 on 2 March 2026.
const inbox = (): Seeded[] => [
  { id: "n-assign", issue: login, actor: BEA, payload: { kind: "assigned" }, at: "2026-03-02T09:20:00Z" },
  { id: "n-comment", issue: backups, actor: BEA, payload: { kind: "commented", excerpt: "Looks done to me" }, at: "2026-03-02T07:30:00Z" },
  { id: "n-move", issue: login, actor: null, payload: { kind: "stateChanged", to: "In review" }, at: "2026-02-27T09:30:00Z", readAt: "2026-02-28T10:00:00Z" },
  { id: "n-done", issue: backups, actor: BEA, payload: { kind: "completed" }, at: "2026-01-20T12:00:00Z", readAt: "2026-01-21T08:00:00Z" },
];

before(async () => {
  [browser, host] = await Promise.all([launchBrowser(), startHost()]);
  seed = await start(host);
  teamKey = (await invokeOk<{ id: string; key: string }[]>(host, "list_teams", { workspaceId: seed.workspaceId })).find((t) => t.id === seed.teamId)!.key;
  login = await task("Fix the login page", { priority: "urgent" });
  backups = await task("Check the backups");
  for (const title of HOSTILE_TEXTS) hostile.push(await task(title));
  archived = await task("Draw the old icons");
  await invokeOk(host, "update_issue", { args: { id: archived.id, archived: true } });

  const me = seed.userId;
  // The last rename wrote the title the task holds: the batch can still be put back.
  const fifteen = Array.from({ length: 15 }, (_, i) =>
    activity(`s1-${i}`, backups.id, me, { kind: "titleChanged", from: `v${i}`, to: i === 14 ? backups.title : `v${i + 1}` }, `2026-03-02T09:00:${String(i).padStart(2, "0")}Z`),
  );
  runSql(
    host,
    [
      addUser(BEA, "Bea Lund"),
      ...HOSTILE_TEXTS.map((name, i) => addUser(`u-hostile-${i}`, name)),
      // Newest first: the hostile titles filed by somebody else, fifteen
      // renames by hand, two tag changes through an assistant, one task
      // filed by somebody else, then the batch of six.
      ...hostile.map((issue, i) => activity(`s0-${i}`, issue.id, BEA, { kind: "created" }, `2026-03-02T09:10:0${i}Z`)),
      ...fifteen,
      activity("s2-a", login.id, me, { kind: "labelAdded", label: "Bug" }, "2026-03-02T08:00:00Z", "assistant"),
      activity("s2-b", login.id, me, { kind: "labelRemoved", label: "Chore" }, "2026-03-02T08:00:05Z", "assistant"),
      activity("s3-a", archived.id, BEA, { kind: "created" }, "2026-03-02T07:00:00Z"),
      activity(SIX[0]!, login.id, me, { kind: "created" }, "2026-03-02T06:00:00Z"),
      activity(SIX[1]!, backups.id, me, { kind: "created" }, "2026-03-02T06:00:00Z"),
      activity(SIX[2]!, login.id, me, { kind: "priorityChanged", from: "none", to: "low" }, "2026-03-02T06:00:01Z"),
      activity(SIX[3]!, login.id, me, { kind: "priorityChanged", from: "low", to: "medium" }, "2026-03-02T06:00:02Z"),
      activity(SIX[4]!, login.id, me, { kind: "priorityChanged", from: "medium", to: "high" }, "2026-03-02T06:00:03Z"),
      activity(SIX[5]!, login.id, me, { kind: "priorityChanged", from: "high", to: "urgent" }, "2026-03-02T06:00:04Z"),
    ].join("\n"),
  );
});
after(async () => {
  await browser?.close();
  await host?.stop();
});

const toastSays = (page: Page, text: string) =>
  eventually(async () => (await page.locator(".toast.is-visible").textContent()) === text, `the toast "${text}"`);

async function openUpdates(page: Page): Promise<void> {
  await page.locator(".topbar-updates").click();
  await untilInPage(page, () => document.querySelector(".updates-panel .update, .updates-panel .empty-state, .updates-panel .panel-problem"));
}

async function openRecentChanges(page: Page): Promise<void> {
  await page.keyboard.press("Control+k");
  await page.locator(".palette-input").fill("What changed lately");
  await page.locator(".palette-item.is-selected", { hasText: "What changed lately" }).waitFor();
  await page.keyboard.press("Enter");
  await untilInPage(page, () => !document.querySelector(".palette") && document.querySelector(".recent-changes-panel .change-batch, .recent-changes-panel .empty-state, .recent-changes-panel .panel-problem"));
}

// Gone from the page, scrim and all, once its way out has played.
const closed = (page: Page, panel: string) =>
  untilInPage(page, (selector) => !document.querySelector(`${selector}, .panel-scrim`), panel);

const updateRows = (page: Page) =>
  page.$$eval(".updates-panel .update", (rows) =>
    rows.map((row) => ({
      line: row.querySelector(".update-line")?.textContent,
      detail: row.querySelector(".update-detail")?.textContent ?? null,
      time: row.querySelector(".update-time")?.textContent,
      unread: row.classList.contains("is-unread"),
    })),
  );

// The contexts of the failures the page reported since the last reset.
const reported = async () => (await host.frontendErrors()).map((line) => /context="([^"]+)"/.exec(line)?.[1]);
// The page's reports reach the host on their own time: wait for as many as expected.
async function expectReported(expected: string[]): Promise<void> {
  await eventually(async () => (await reported()).length >= expected.length, "the front-end's reports");
  assert.deepEqual(await reported(), expected);
}

const badgeText = (page: Page) => page.evaluate(() => document.querySelector<HTMLElement>(".topbar-badge")!.textContent ?? "");

describe("the updates panel", () => {
  test("each update reads as a sentence with its task, detail and time; unread ones are marked", async () => {
    seedInbox(inbox());
    await withPage(browser, host, "updates sentences", async (page) => {
      await waitForBoot(page);
      await openUpdates(page);
      assert.equal(await page.locator(".updates-panel").getAttribute("aria-label"), "Updates");
      assert.equal(await page.locator(".updates-panel .panel-title").textContent(), "Updates");
      assert.deepEqual(await updateRows(page), [
        { line: `Bea Lund gave you ${login.reference} Fix the login page`, detail: null, time: "10m ago", unread: true },
        { line: `Bea Lund said something on ${backups.reference} Check the backups`, detail: "Looks done to me", time: "2h ago", unread: true },
        { line: `Someone moved ${login.reference} Fix the login page`, detail: "to In review", time: "3d ago", unread: false },
        { line: `Bea Lund finished ${backups.reference} Check the backups`, detail: null, time: "20 Jan", unread: false },
      ]);
      assert.equal(await badgeText(page), "2");
      assert.equal(await page.locator(".updates-mark-all").isEnabled(), true);
    });
  });

  test("opening an unread update marks it read and opens the task; a read one calls no marking command", async () => {
    seedInbox(inbox());
    await withPage(browser, host, "updates open", async (page) => {
      await waitForBoot(page);
      await host.reset();
      const steps: { update: string; task: Task; marks: number; badge: string }[] = [
        { update: "n-assign", task: login, marks: 1, badge: "1" },
        { update: "n-done", task: backups, marks: 1, badge: "1" },
      ];
      for (const step of steps) {
        await openUpdates(page);
        await page.locator(`.update[data-update-id="${step.update}"]`).click();
        await closed(page, ".updates-panel");
        await untilInPage(page, (id) => document.querySelector(`.card.is-selected[data-issue-id="${id}"]`), step.task.id);
        const calls = await host.calls();
        assert.equal(countCalls(calls, "mark_update_read"), step.marks, step.update);
        assert.deepEqual(calls.find((c) => c.command === "mark_update_read")?.args, { id: "n-assign" });
        assert.equal(await badgeText(page), step.badge);
      }
      const stored = await invokeOk<{ updates: { id: string; readAt?: string | null }[]; unread: number }>(host, "list_updates", { workspaceId: seed.workspaceId, unreadOnly: true });
      assert.deepEqual(stored.updates.map((u) => u.id), ["n-comment"]);
    });
  });

  test("Mark all read clears the count and is disabled at none; a failure says why and leaves it enabled", async () => {
    seedInbox(inbox());
    await withPage(browser, host, "updates mark all", async (page) => {
      await waitForBoot(page);
      await host.reset();
      await openUpdates(page);
      const button = page.locator(".updates-mark-all");

      await host.failNext("mark_all_updates_read", { code: "conflict", message: "The workspace is busy." });
      await button.click();
      await toastSays(page, "The workspace is busy.");
      await eventually(() => button.isEnabled(), "the button back");
      assert.equal(await badgeText(page), "2");
      await expectReported(["updates.markAllRead"]);

      await button.click();
      await toastSays(page, "Cleared 2.");
      await untilInPage(page, () => document.querySelectorAll(".update").length === 4 && !document.querySelector(".update.is-unread"));
      assert.equal(await button.isDisabled(), true);
      assert.equal(await page.locator(".topbar-badge").isHidden(), true);
      assert.equal(countCalls(await host.calls(), "mark_all_updates_read"), 2);

      await page.keyboard.press("Escape");
      await closed(page, ".updates-panel");
      await openUpdates(page);
      assert.equal(await page.locator(".updates-mark-all").isDisabled(), true);
    });
  });

  test("hostile actor names and titles are drawn as text", async () => {
    seedInbox(hostile.map((issue, i) => ({ id: `n-hostile-${i}`, issue, actor: `u-hostile-${i}`, payload: { kind: "assigned" }, at: `2026-03-02T09:0${i}:00Z` })));
    await withPage(
      browser,
      host,
      "updates hostile",
      async (page) => {
        await waitForBoot(page);
        await openUpdates(page);
        for (const [i, issue] of hostile.entries()) {
          const row = page.locator(`.update[data-update-id="n-hostile-${i}"]`);
          assert.equal(await row.locator(".update-line").textContent(), `${HOSTILE_TEXTS[i]} gave you ${issue.reference} ${issue.title}`);
          await expectDrawnAsText(page, row.locator(".update-title"), issue.title);
        }
        await page.locator(".update").first().hover();
        await expectNoPayloadRan(page);
      },
      { before: WATCH_VIOLATIONS },
    );
  });
});

const batches = (page: Page) =>
  page.$$eval(".change-batch", (sections) =>
    sections.map((s) => ({
      title: s.querySelector(".change-batch-title")?.textContent,
      assistant: s.classList.contains("is-assistant"),
      entries: [...s.querySelectorAll(".change-entry")].map((e) => `${e.querySelector(".change-task")?.textContent}|${e.querySelector(".change-words")?.textContent}`),
      more: s.querySelector(".change-more")?.textContent ?? null,
      undo: s.querySelector(".change-undo")?.textContent ?? s.querySelector(".change-fixed")?.textContent ?? null,
      time: s.querySelector(".change-batch-time")?.textContent,
    })),
  );

const FIXED = "Nothing here can be put back automatically — filing and archiving have no previous state to restore.";

describe("the recent changes panel", () => {
  test("batches by who and how: 15 changes show 12 and the rest counted, an assistant's batch is its own", async () => {
    await withPage(browser, host, "recent changes batches", async (page) => {
      await waitForBoot(page);
      await openRecentChanges(page);
      assert.equal(await page.locator(".recent-changes-panel").getAttribute("aria-label"), "Recent changes");
      assert.equal(await page.locator(".recent-changes-panel .panel-title").textContent(), "What changed lately");
      // The newest batch is this suite's own seeding, made just now.
      const all = (await batches(page)).slice(1);
      const ref = (x: Task) => `${x.reference} ${x.title}`;
      assert.deepEqual(all.slice(0, 1), [
        {
          title: "Somebody else — 8 changes",
          assistant: false,
          entries: hostile.map((x) => `${ref(x)}|filed it`).reverse(),
          more: null,
          undo: FIXED,
          time: "20 minutes ago",
        },
      ]);
      assert.deepEqual(all.slice(1), [
        {
          title: "You — 15 changes",
          assistant: false,
          entries: Array.from({ length: 12 }, () => `${ref(backups)}|renamed it`),
          more: "and 3 more",
          undo: "Put 15 changes back",
          time: "30 minutes ago",
        },
        {
          title: "An assistant — 2 changes",
          assistant: true,
          entries: [`${ref(login)}|removed the Chore tag`, `${ref(login)}|tagged it Bug`],
          more: null,
          undo: FIXED,
          time: "2 hours ago",
        },
        // A task the window holds no copy of has no words of its own here.
        { title: "Somebody else — 1 change", assistant: false, entries: ["|filed it"], more: null, undo: FIXED, time: "3 hours ago" },
        {
          title: "You — 6 changes",
          assistant: false,
          entries: [
            `${ref(login)}|set priority to Urgent`,
            `${ref(login)}|set priority to Important`,
            `${ref(login)}|set priority to Normal`,
            `${ref(login)}|set priority to Whenever`,
            `${ref(backups)}|filed it`,
            `${ref(login)}|filed it`,
          ],
          more: null,
          undo: "Put 4 changes back",
          time: "4 hours ago",
        },
      ]);
    });
  });

  test("hostile titles in a batch are drawn as text", async () => {
    await withPage(
      browser,
      host,
      "recent changes hostile",
      async (page) => {
        await waitForBoot(page);
        await openRecentChanges(page);
        const batch = page.locator(".change-batch", { hasText: "Somebody else — 8 changes" });
        for (const [i, issue] of [...hostile].reverse().entries()) await expectDrawnAsText(page, batch.locator(".change-title").nth(i), issue.title);
      },
      { before: WATCH_VIOLATIONS },
    );
  });

  test("putting back four of six asks first, sends all six ids, and a failure keeps the button", async () => {
    await withPage(browser, host, "recent changes undo", async (page) => {
      await waitForBoot(page);
      await openRecentChanges(page);
      await host.reset();
      const batch = page.locator(".change-batch", { hasText: "You — 6 changes" });
      const undo = batch.locator(".change-undo");
      const putBack = async () => {
        await undo.click();
        assert.equal(await page.locator(".ask-title").textContent(), "Put 4 changes back?");
        await page.locator(".ask-confirm", { hasText: "Put it back" }).click();
      };

      await host.failNext("undo_changes", { code: "internal", message: "" });
      await putBack();
      await toastSays(page, "That couldn't be put back.");
      await eventually(() => undo.isEnabled(), "the button back");
      await expectReported(["review.undo"]);

      await putBack();
      await toastSays(page, "4 changes put back.");
      await closed(page, ".recent-changes-panel");
      const sent = (await host.calls()).filter((c) => c.command === "undo_changes").map((c) => [...(c.args.ids as string[])].sort());
      assert.deepEqual(sent, [[...SIX].sort(), [...SIX].sort()]);
      const tasks = await invokeOk<{ id: string; priority: string }[]>(host, "list_issues", { teamId: seed.teamId });
      assert.equal(tasks.find((x) => x.id === login.id)?.priority, "none");
      // The view is run again so the board shows what went back.
      await eventually(async () => countCalls(await host.calls(), "run_view") === 1, "the view run again");
    });
  });
});

describe("with nothing to show, or a failing list", () => {
  const cases: { name: string; fails?: string; open: (page: Page) => Promise<void>; body: string; text: string; reported: string[] }[] = [
    {
      name: "no updates",
      open: openUpdates,
      body: ".updates-panel .panel-body",
      text: "Nothing newWhen somebody gives you work or replies to you, it turns up here.",
      reported: [],
    },
    { name: "the updates fail, quietly", fails: "list_updates", open: openUpdates, body: ".updates-panel .panel-body", text: "Updates aren’t available here.", reported: [] },
    {
      name: "the recent changes fail, and are reported",
      fails: "recent_sessions",
      open: openRecentChanges,
      body: ".recent-changes-panel .panel-body",
      text: "Couldn't read what changed.",
      reported: ["review.list"],
    },
  ];
  for (const c of cases) {
    test(c.name, async () => {
      seedInbox([]);
      await withPage(browser, host, c.name, async (page) => {
        await waitForBoot(page);
        await host.reset();
        if (c.fails) await host.failNext(c.fails, { code: "database-error", message: "disk I/O error" });
        await c.open(page);
        assert.equal(await page.locator(c.body).textContent(), c.text);
        if (c.body.startsWith(".updates")) assert.equal(await page.locator(".updates-mark-all").isDisabled(), true, "nothing to clear");
        await expectReported(c.reported);
      });
    });
  }
});

describe("screens", () => {
  for (const scheme of ["light", "dark"] as const) {
    test(`both panels, ${scheme}`, async () => {
      seedInbox(inbox());
      await withPage(
        browser,
        host,
        `panels ${scheme}`,
        async (page) => {
          await waitForBoot(page);
          mkdirSync(SHOTS, { recursive: true });
          await openUpdates(page);
          await page.screenshot({ path: join(SHOTS, `updates-${scheme}.png`) });
          await page.keyboard.press("Escape");
          await closed(page, ".updates-panel");
          await openRecentChanges(page);
          await page.screenshot({ path: join(SHOTS, `recent-changes-${scheme}.png`) });
        },
        { colorScheme: scheme },
      );
    });
  }
});
