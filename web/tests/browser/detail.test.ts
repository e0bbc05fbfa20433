// The task panel against the real commands: edits that save when a field is
// left or a choice is made, saves that survive a quick close or a failure,
// links stored from the right end, refreshes that leave the typist alone,
// Escape, and texts that must stay text.
import assert from "node:assert/strict";
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import { after, before, test } from "node:test";
import type { Browser, Page } from "playwright-core";
import { addProject, addTask, invokeOk, start, type Start } from "./chrome-seed";
import { expectDrawnAsText, expectNoPayloadRan, HOSTILE_TEXTS, WATCH_VIOLATIONS } from "./hostile-texts";
import { countCalls, eventually, eventuallyOn, launchBrowser, pause, pauseClock, startHost, untilInPage, waitForBoot, withPage, type TestHost } from "./support";

interface Stored {
  id: string;
  title: string;
  description: string;
  stateId: string;
  priority: string;
  projectId: string | null;
  milestoneId: string | null;
}
interface Detail {
  issue: Stored;
  relations: { issue: { id: string }; kind: string; inbound: boolean }[];
}

let browser: Browser;
let host: TestHost;
let seed: Start;
let words: Record<string, string> = {};
let columns: { id: string; name: string; kind: string }[] = [];
const SHOTS = process.env.WENLO_BROWSER_FAILURES ? join(process.env.WENLO_BROWSER_FAILURES, "..", "screens") : "screens";
let made = 0;

before(async () => {
  [browser, host] = await Promise.all([launchBrowser(), startHost()]);
  seed = await start(host);
  const boot = await invokeOk<{ terms: { key: string; singular: string }[]; states: typeof columns }>(host, "bootstrap");
  words = Object.fromEntries(boot.terms.map((t) => [t.key, t.singular]));
  columns = boot.states;
});
after(async () => {
  await browser?.close();
  await host?.stop();
});

// Each test files tasks of its own, so that none sees another's edits.
async function newTask(title: string, extra: Record<string, unknown> = {}): Promise<string> {
  return (await addTask(host, seed, `${title} #${++made}`, extra)).id;
}

const detailOf = (id: string) => invokeOk<Detail>(host, "issue_detail", { id });
const stored = async (id: string) => (await detailOf(id)).issue;
const updates = async () => (await host.calls()).filter((c) => c.command === "update_issue").map((c) => c.args.args as Record<string, unknown>);

async function openTask(page: Page, id: string): Promise<void> {
  await page.locator(`.card[data-issue-id="${id}"]`).click();
  await page.waitForFunction((taskId) => {
    const title = document.querySelector<HTMLTextAreaElement>(".detail-panel:not(.is-closing) .detail-title");
    return title && document.querySelector(`.card[data-issue-id="${taskId}"].is-selected`) && title.value.length > 0;
  }, id);
}

const panel = (page: Page) => page.locator(".detail-panel:not(.is-closing)");
const field = (page: Page, name: string) => panel(page).locator(`[data-field="${name}"]`);
// A closing panel stays 200 ms for its way out (longer on a paused clock).
const panelGone = (page: Page) => page.waitForFunction(() => !document.querySelector(".detail-panel:not(.is-closing)"));
const toastSays = (page: Page, text: string) => page.waitForFunction((t) => [...document.querySelectorAll(".toast")].some((n) => n.textContent?.includes(t)), text);

test("a description typed and a column picked at once are both stored, and the redraw keeps the typed words", async () => {
  const id = await newTask("Write the release notes");
  const done = columns.find((c) => c.kind === "completed")!;
  await withPage(browser, host, "description and column", async (page) => {
    await waitForBoot(page);
    await openTask(page, id);
    await host.reset();
    await panel(page).locator(".detail-description").click();
    await page.keyboard.type("Mention the new sync");
    // Well inside the typing pause: the press on the column selection is what sends the words.
    await pause(100);
    await field(page, "state").locator("select").focus();
    await field(page, "state").locator("select").selectOption(done.id);
    await eventually(async () => (await updates()).length === 2, "both saves");
    assert.deepEqual(
      (await updates()).map((u) => Object.keys(u).sort().join(",")),
      ["description,id", "id,stateId"],
    );
    await page.waitForFunction(() => document.querySelector(".detail-body.is-done"));
    assert.equal(await panel(page).locator(".detail-description").inputValue(), "Mention the new sync");

    await page.reload();
    await waitForBoot(page);
    await openTask(page, id);
    assert.equal(await panel(page).locator(".detail-description").inputValue(), "Mention the new sync");
    assert.equal(await field(page, "state").locator("select").inputValue(), done.id);
  });
});

test("closing within the typing pause still saves the description; one click on close saves a changed title and closes", async () => {
  const first = await newTask("Book the venue");
  const second = await newTask("Order the badges");
  await withPage(browser, host, "close saves", async (page) => {
    await waitForBoot(page);
    await pauseClock(page);
    await openTask(page, first);
    await panel(page).locator(".detail-description").click();
    await page.keyboard.type("Two rooms");
    await page.clock.runFor(300);
    await panel(page).locator(".detail-close").click();
    await panelGone(page);
    await eventually(async () => (await stored(first)).description === "Two rooms", "the description stored");

    await openTask(page, second);
    await panel(page).locator(".detail-title").fill("Order the badges and lanyards");
    await host.reset();
    await panel(page).locator(".detail-close").click();
    await panelGone(page);
    await eventually(async () => (await stored(second)).title === "Order the badges and lanyards", "the title stored");
    assert.equal(countCalls(await host.calls(), "update_issue"), 1);
  });
});

test("an emptied title is refused and put back; an unchanged one sends nothing", async () => {
  const id = await newTask("Keep my name");
  await withPage(browser, host, "empty title", async (page) => {
    await waitForBoot(page);
    await openTask(page, id);
    const title = panel(page).locator(".detail-title");
    const old = await title.inputValue();
    await host.reset();
    for (const typed of ["", "   ", old]) {
      await title.fill(typed);
      await panel(page).locator(".detail-description").focus();
      assert.equal(await title.inputValue(), old);
    }
    await toastSays(page, "A task needs a title.");
    await pause(300);
    assert.equal(countCalls(await host.calls(), "update_issue"), 0);
    assert.equal((await stored(id)).title, old);
  });
});

test("moving a task out of its project takes the milestone field away", async () => {
  const project = await addProject(host, seed, `Launch ${++made}`);
  const milestone = await invokeOk<{ id: string }>(host, "create_milestone", { projectId: project.id, name: "Beta" });
  const id = await newTask("Print the flyers");
  await invokeOk(host, "set_issue_project", { issueId: id, projectId: project.id });
  await invokeOk(host, "set_issue_milestone", { issueId: id, milestoneId: milestone.id });
  await withPage(browser, host, "milestone field", async (page) => {
    await waitForBoot(page);
    await openTask(page, id);
    const picked = field(page, "milestone").locator("select");
    await page.waitForFunction(() => document.querySelector<HTMLSelectElement>('[data-field="milestone"] select')?.selectedOptions[0]?.textContent === "Beta");
    assert.equal(await picked.inputValue(), milestone.id);
    await field(page, "project").locator("select").selectOption("");
    await page.waitForFunction(() => !document.querySelector('.detail-panel [data-field="milestone"]'));
    const after = await stored(id);
    assert.deepEqual([after.projectId, after.milestoneId], [null, null]);
  });
});

test('linking as "blocked by" stores one "blocks" from the other task and reads as waiting on it', async () => {
  const waiting = await newTask("Send the invitations");
  const holding = await newTask("Settle the guest list");
  await withPage(browser, host, "blocked by", async (page) => {
    await waitForBoot(page);
    await openTask(page, waiting);
    await host.reset();
    await panel(page).getByRole("button", { name: "Link another task" }).click();
    await panel(page).getByLabel("How they are linked").selectOption("blocked_by");
    await panel(page).getByLabel("Which task").selectOption(holding);
    await panel(page).getByRole("button", { name: "Link", exact: true }).click();
    await page.waitForFunction(() => document.querySelectorAll(".detail-link-row").length === 1);
    const links = (await host.calls()).filter((c) => c.command === "link_issues").map((c) => c.args);
    assert.deepEqual(links, [{ from: holding, to: waiting, kind: "blocks" }]);
    assert.equal(await panel(page).locator(".detail-link-kind").textContent(), words.blockedBy);
    assert.deepEqual((await detailOf(waiting)).relations.map((r) => [r.issue.id, r.kind, r.inbound]), [[holding, "blocks", true]]);
    assert.deepEqual((await detailOf(holding)).relations.map((r) => [r.issue.id, r.kind, r.inbound]), [[waiting, "blocks", false]]);

    // Unlinking removes it in the direction it was stored.
    await panel(page).getByRole("button", { name: "Unlink" }).click();
    await page.waitForFunction(() => document.querySelectorAll(".detail-link-row").length === 0);
    const unlinks = (await host.calls()).filter((c) => c.command === "unlink_issues").map((c) => c.args);
    assert.deepEqual(unlinks, [{ from: holding, to: waiting, kind: "blocks" }]);
  });
});

test("an outside refresh that changes nothing draws nothing; one that changes something keeps the caret and the scroll", async () => {
  const id = await newTask("Collect the feedback");
  for (let i = 1; i <= 12; i++) await invokeOk(host, "add_comment", { issueId: id, body: `Note ${i}: the room was cold`, parentId: null });
  await withPage(browser, host, "quiet refresh", async (page) => {
    await waitForBoot(page);
    await openTask(page, id);
    const title = panel(page).locator(".detail-title");
    await title.click();
    await page.keyboard.type(" soon");
    await title.evaluate((node: HTMLTextAreaElement) => {
      node.setSelectionRange(3, 7);
      (node as unknown as { marked: boolean }).marked = true;
      node.closest(".detail-panel")!.querySelector(".detail-body")!.scrollTop = 120;
    });
    const place = () =>
      page.evaluate(() => {
        const node = document.querySelector<HTMLTextAreaElement>(".detail-title")!;
        return {
          same: (node as unknown as { marked?: boolean }).marked === true,
          focused: document.activeElement === node,
          value: node.value,
          selection: [node.selectionStart, node.selectionEnd],
          scroll: document.querySelector(".detail-body")!.scrollTop,
        };
      });
    const before = await place();
    assert.equal(before.scroll, 120);

    await host.reset();
    await host.emit("store-changed");
    await eventuallyOn(page, async () => countCalls(await host.calls(), "issue_detail") === 1, "the panel's refresh");
    await pause(200);
    assert.deepEqual(await place(), before);

    await invokeOk(host, "add_comment", { issueId: id, body: "One more", parentId: null });
    await host.emit("store-changed");
    await untilInPage(page, () => [...document.querySelectorAll(".detail-comment-body")].some((n) => n.textContent === "One more"));
    assert.deepEqual(await place(), { ...before, same: false });
  });
});

test("a failed description save keeps the words in the field, through a redraw, and the close saves them", async () => {
  const id = await newTask("Pack the banners");
  await withPage(browser, host, "failed description", async (page) => {
    await waitForBoot(page);
    await openTask(page, id);
    const description = panel(page).locator(".detail-description");
    await host.failNext("update_issue", { code: "database-error", message: "The disk is full." });
    await description.click();
    await page.keyboard.type("Three banners, one stand");
    await panel(page).locator(".detail-title").focus();
    await toastSays(page, "That description didn't save.");
    assert.equal(await description.inputValue(), "Three banners, one stand");
    assert.equal((await stored(id)).description, "");

    // A redraw from the stored task, which lacks the words, still shows them.
    await field(page, "priority").locator("select").selectOption("low");
    await eventually(async () => (await stored(id)).priority === "low", "the priority");
    await page.waitForFunction(() => document.querySelector('[data-field="priority"] .priority-mark')?.getAttribute("data-level") === "low");
    assert.equal(await panel(page).locator(".detail-description").inputValue(), "Three banners, one stand");

    // Closing with the focus elsewhere sends the words still waiting.
    await panel(page).locator(".detail-close").click();
    await panelGone(page);
    await eventually(async () => (await stored(id)).description === "Three banners, one stand", "the retried save");
  });
});

test("Escape in a field leaves the field and saves it; the next Escape closes the panel", async () => {
  const id = await newTask("Rename me");
  await withPage(browser, host, "escape", async (page) => {
    await waitForBoot(page);
    await openTask(page, id);
    await panel(page).locator(".detail-title").fill("Renamed by Escape");
    await page.keyboard.press("Escape");
    await eventually(async () => (await stored(id)).title === "Renamed by Escape", "the title saved");
    assert.equal(await page.locator(".detail-panel:not(.is-closing)").count(), 1);
    assert.equal(await page.evaluate(() => document.activeElement?.classList.contains("detail-title")), false);
    await page.keyboard.press("Escape");
    await panelGone(page);
  });
});

test("an answer for a task no longer open is dropped; a press on another card swaps the panel", async () => {
  const slow = await newTask("Slow to answer");
  const quick = await newTask("Quick to answer");
  await withPage(browser, host, "late answer", async (page) => {
    await waitForBoot(page);
    await host.delayNext("issue_detail", 700);
    await page.locator(`.card[data-issue-id="${slow}"]`).click();
    await page.locator(`.card[data-issue-id="${quick}"]`).click();
    await page.waitForFunction(() => document.querySelector<HTMLTextAreaElement>(".detail-title")?.value.startsWith("Quick"));
    await pause(900);
    assert.equal(await page.locator(".detail-panel").count(), 1);
    assert.match(await panel(page).locator(".detail-title").inputValue(), /^Quick to answer/);
  });
});

test("the header: following flips and is stored; delete asks, removes the task and closes the panel", async () => {
  const id = await newTask("Throw this away");
  await withPage(browser, host, "header", async (page) => {
    await waitForBoot(page);
    await openTask(page, id);
    // The filer follows what they file.
    const follow = panel(page).getByRole("button", { name: "Stop following" });
    assert.equal(await follow.getAttribute("aria-pressed"), "true");
    await follow.click();
    await page.waitForFunction(() => document.querySelector('.detail-panel [aria-pressed="false"][aria-label="Follow this"]'));
    assert.equal((await invokeOk<{ following: boolean }>(host, "issue_detail", { id })).following, false);

    await panel(page).getByRole("button", { name: "Delete this task" }).click();
    await page.locator(".ask-confirm").click();
    await panelGone(page);
    await page.waitForFunction((taskId) => !document.querySelector(`.card[data-issue-id="${taskId}"]`), id);
    await toastSays(page, "deleted.");
    assert.equal((await host.invoke("issue_detail", { id })).ok, false);
  });
});

test("deleting the open task from its card menu closes the panel", async () => {
  const id = await newTask("Gone from the menu");
  await withPage(browser, host, "menu delete", async (page) => {
    await waitForBoot(page);
    await openTask(page, id);
    await page.locator(`.card[data-issue-id="${id}"]`).click({ button: "right" });
    await page.locator('.card-menu [data-action="delete"]').click();
    await page.locator(".ask-confirm").click();
    await panelGone(page);
    await toastSays(page, "deleted.");
    assert.equal((await host.invoke("issue_detail", { id })).ok, false);
  });
});

test("comments and tag names of any text are drawn as text", async () => {
  const id = await newTask("Hostile texts");
  const tagIds: string[] = [];
  for (const [i, text] of HOSTILE_TEXTS.entries()) {
    await invokeOk(host, "add_comment", { issueId: id, body: text, parentId: null });
    tagIds.push((await invokeOk<{ id: string }>(host, "create_label", { workspaceId: seed.workspaceId, name: `${text} ${i}`, color: "#1f6feb" })).id);
  }
  await invokeOk(host, "set_issue_labels", { issueId: id, labelIds: tagIds });
  await withPage(
    browser,
    host,
    "hostile detail",
    async (page) => {
      await waitForBoot(page);
      await openTask(page, id);
      const bodies = panel(page).locator(".detail-comment-body");
      const tags = panel(page).locator(".detail-tag");
      await page.waitForFunction((n) => document.querySelectorAll(".detail-comment-body").length === n, HOSTILE_TEXTS.length);
      const drawn = await bodies.allTextContents();
      const names = await tags.allTextContents();
      for (const [i, text] of HOSTILE_TEXTS.entries()) {
        await expectDrawnAsText(page, bodies.nth(drawn.indexOf(text)), text);
        await expectDrawnAsText(page, tags.nth(names.indexOf(`${text} ${i}`)), `${text} ${i}`);
      }
      await expectNoPayloadRan(page);
    },
    { before: WATCH_VIOLATIONS },
  );
});

test("an open task with comments, light and dark", async () => {
  const id = await newTask("Spring workshop", { priority: "high" });
  await invokeOk(host, "update_issue", {
    args: { id, description: "Book the hall, send the agenda a week ahead and ask who needs a parking pass.", assigneeId: seed.userId },
  });
  const tag = await invokeOk<{ id: string }>(host, "create_label", { workspaceId: seed.workspaceId, name: "Events", color: "#a855f7" });
  await invokeOk(host, "set_issue_labels", { issueId: id, labelIds: [tag.id] });
  for (const body of ["The hall is free on the 14th.", "Agenda draft is in the shared folder — comments welcome."]) {
    await invokeOk(host, "add_comment", { issueId: id, body, parentId: null });
  }
  const agenda = Buffer.from("Agenda\n".repeat(3000)).toString("base64");
  await invokeOk(host, "attach_file", { kind: "task", targetId: id, name: "Workshop agenda.pdf", mime: "application/pdf", data: agenda });
  await invokeOk(host, "log_time", { issueId: id, minutes: 95, note: "calls to three venues" });
  mkdirSync(SHOTS, { recursive: true });
  for (const scheme of ["light", "dark"] as const) {
    await withPage(
      browser,
      host,
      `detail ${scheme}`,
      async (page) => {
        await waitForBoot(page);
        await page.setViewportSize({ width: 1280, height: 1500 });
        await openTask(page, id);
        await page.waitForFunction(() => document.querySelectorAll(".detail-comment").length === 2 && document.querySelector(".detail-panel .attachment-preview") && document.querySelector(".detail-panel .time-entry"));
        await pause(400);
        await panel(page).evaluate((node) => node.querySelectorAll<HTMLElement>("*").forEach((n) => (n.scrollTop = 0)));
        await page.screenshot({ path: join(SHOTS, `detail-${scheme}.png`) });
      },
      { colorScheme: scheme },
    );
  }
});
