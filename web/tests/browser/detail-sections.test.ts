// The task panel's own-loading sections in a real page against the host's
// commands: time with its timer and hand-logged minutes, attached notes
// through the scripted file dialog, and the task's branch in a real git
// repository with a bare remote. The sections are mounted by a harness.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, test } from "node:test";
import type { Browser, Page } from "playwright-core";
import { invokeOk, start, type Start } from "./chrome-seed";
import { FIXED_NOW, countCalls, eventually, launchBrowser, startHost, withHarness, type TestHost } from "./support";

interface Task {
  id: string;
  teamId: string;
  number: number;
  projectId?: string | null;
}
type Kind = "time" | "notes" | "branch";

let browser: Browser;
let host: TestHost;
let s: Start;
let teamKey = "";
const scratch = mkdtempSync(join(tmpdir(), "wenlo-sections-"));
const harness = readFileSync(process.env.WENLO_DETAIL_SECTIONS_HARNESS ?? "", "utf8");
const SHOTS = process.env.WENLO_BROWSER_FAILURES ? join(process.env.WENLO_BROWSER_FAILURES, "..", "screens") : "screens";

before(async () => {
  [browser, host] = await Promise.all([launchBrowser(), startHost()]);
  s = await start(host);
  teamKey = (await invokeOk<{ id: string; key: string }[]>(host, "list_teams", { workspaceId: s.workspaceId })).find((t) => t.id === s.teamId)!.key;
});
after(async () => {
  await browser?.close();
  await host?.stop();
  rmSync(scratch, { recursive: true, force: true });
});

async function newTask(title: string): Promise<Task> {
  const created = await invokeOk<{ issue: Task }>(host, "create_issue", { args: { workspaceId: s.workspaceId, teamId: s.teamId, title } });
  return created.issue;
}

// A task in a project of its own, whose folder is `folder` when given.
async function taskInProject(title: string, folder?: string): Promise<Task> {
  const project = await invokeOk<{ id: string }>(host, "create_project", { workspaceId: s.workspaceId, name: `Project of ${title}` });
  if (folder) await invokeOk(host, "set_project_folder", { projectId: project.id, path: folder });
  return invokeOk<Task>(host, "set_issue_project", { issueId: (await newTask(title)).id, projectId: project.id });
}

const branchOf = (task: Task, slug: string) => `${teamKey.toLowerCase()}-${task.number}-${slug}`;

// A task whose project folder is a one-commit repository on the task's own branch.
async function taskWithBranch(title: string, slug: string): Promise<Task> {
  const work = join(scratch, slug);
  mkdirSync(work, { recursive: true });
  const task = await taskInProject(title, work);
  git(work, "init", "-q", "-b", branchOf(task, slug));
  commit(work, "only");
  return task;
}

async function sectionsPage(name: string, body: (page: Page) => Promise<void>, options = {}): Promise<void> {
  const prepare = (page: Page) => page.evaluate(() => (window as unknown as { sections: { prepare(): Promise<void> } }).sections.prepare());
  await withHarness(browser, host, name, harness, prepare, body, options);
}

const mount = (page: Page, kind: Kind, task: Task, leave = false) =>
  page.evaluate(
    ([k, t, l]) => (window as unknown as { sections: { mount(k: unknown, t: unknown, o: unknown): Promise<{ onPage: boolean; drawn: number }> } }).sections.mount(k, t, { leave: l }),
    [kind, task, leave] as const,
  );
const toasts = (page: Page) => page.evaluate(() => (window as unknown as { sections: { toasts: string[] } }).sections.toasts.slice());
const text = (page: Page, selector: string) => page.locator(selector).allTextContents();
const callsOf = async (command: string) => (await host.calls()).filter((c) => c.command === command).map((c) => c.args);

function git(cwd: string, ...args: string[]): string {
  // Commit times are pinned a few hours before the page's clock, so the
  // last commit reads the same on every run.
  const when = new Date(FIXED_NOW.getTime() - 3 * 3600_000).toISOString();
  const run = spawnSync("git", args, {
    cwd,
    encoding: "utf8",
    env: { ...process.env, GIT_AUTHOR_DATE: when, GIT_COMMITTER_DATE: when, GIT_AUTHOR_NAME: "Ada", GIT_AUTHOR_EMAIL: "ada@example.com", GIT_COMMITTER_NAME: "Ada", GIT_COMMITTER_EMAIL: "ada@example.com" },
  });
  if (run.status !== 0) throw new Error(`git ${args.join(" ")}: ${run.stderr}`);
  return run.stdout;
}

function commit(cwd: string, file: string): void {
  writeFileSync(join(cwd, file), file);
  git(cwd, "add", file);
  git(cwd, "commit", "-q", "-m", `Add ${file}`);
}

describe("time", () => {
  test("logging reads the minutes as a number: nothing below one is sent, fractions are rounded", async () => {
    const task = await newTask("Log some time");
    await sectionsPage("time logging", async (page) => {
      await mount(page, "time", task);
      assert.deepEqual(await text(page, ".detail-time .time-total"), ["none yet"]);
      const cases: { typed: string; sent: number | null; total: string }[] = [
        { typed: "", sent: null, total: "none yet" },
        { typed: "0", sent: null, total: "none yet" },
        { typed: "0.4", sent: null, total: "none yet" },
        { typed: "-5", sent: null, total: "none yet" },
        { typed: "2.6", sent: 3, total: "3m" },
        { typed: "58", sent: 58, total: "1h 1m" },
      ];
      for (const c of cases) {
        await host.reset();
        const asked = (await toasts(page)).length;
        await page.locator(".detail-time .time-minutes").fill(c.typed);
        await page.locator(".detail-time .time-what").fill("  reading the logs  ");
        await page.locator(".detail-time .time-log-button").click();
        if (c.sent === null) {
          await eventually(async () => (await toasts(page)).length > asked, `the question for "${c.typed}"`);
          assert.equal((await toasts(page)).at(-1), "How many minutes?");
          assert.equal(countCalls(await host.calls(), "log_time"), 0, c.typed);
        } else {
          await eventually(async () => (await text(page, ".detail-time .time-total"))[0] === c.total, `the total after ${c.typed}`);
          assert.deepEqual(await callsOf("log_time"), [{ issueId: task.id, minutes: c.sent, note: "reading the logs" }]);
        }
      }
      const entries = await text(page, ".detail-time .time-entry .time-length");
      // Newest first as answered: the three minutes logged last began latest.
      assert.deepEqual(entries, ["3m", "58m"]);
      assert.deepEqual(await text(page, ".detail-time .time-entry:first-child .time-note"), ["reading the logs"]);
    });
  });

  test("a refused log shows the command's words, any other failure the section's own", async () => {
    const task = await newTask("Refused time");
    await sectionsPage("time refused", async (page) => {
      await mount(page, "time", task);
      const cases: [unknown, string][] = [
        [{ code: "invalid", message: "That is more than a day." }, "That is more than a day."],
        [{ code: "database-error", message: "disk I/O error" }, "Couldn't log that."],
      ];
      for (const [error, shown] of cases) {
        await host.failNext("log_time", error);
        await page.locator(".detail-time .time-minutes").fill("5");
        await page.locator(".detail-time .time-log-button").click();
        await eventually(async () => (await toasts(page)).at(-1) === shown, `"${shown}"`);
        // Drawn again from the store: a fresh, empty log line and nothing logged.
        await eventually(async () => (await page.locator(".detail-time .time-minutes").inputValue()) === "", "the section drawn again");
        assert.equal(await page.locator(".detail-time .time-log-button").isDisabled(), false);
        assert.deepEqual(await text(page, ".detail-time .time-total"), ["none yet"]);
      }
      const reported = await host.frontendErrors();
      assert.equal(reported.filter((line) => line.includes("detail.time.log")).length, 2);
    });
  });

  test("only the six newest entries are listed; removing one draws the rest", async () => {
    const task = await newTask("Lots of time");
    // A logged entry ends when it is logged, so the shorter ones began later.
    for (let i = 1; i <= 8; i++) await invokeOk(host, "log_time", { issueId: task.id, minutes: 90 - i * 10, note: `entry ${i}` });
    await sectionsPage("six entries", async (page) => {
      await mount(page, "time", task);
      assert.deepEqual(await text(page, ".detail-time .time-note"), ["entry 8", "entry 7", "entry 6", "entry 5", "entry 4", "entry 3"]);
      // 80 + 70 + ... + 10 minutes, the hidden entries included.
      assert.deepEqual(await text(page, ".detail-time .time-total"), ["6h"]);
      await host.reset();
      await page.getByRole("button", { name: "Remove this entry" }).first().click();
      await eventually(async () => (await text(page, ".detail-time .time-total"))[0] === "5h 50m", "the total without entry 8");
      assert.deepEqual(await text(page, ".detail-time .time-note"), ["entry 7", "entry 6", "entry 5", "entry 4", "entry 3", "entry 2"]);
      const [removed] = await callsOf("delete_time_entry");
      assert.equal(removed?.issueId, task.id);
    });
  });

  test("the timer starts and stops the acting user's timer; a running entry cannot be removed", async () => {
    const task = await newTask("Timed work");
    await sectionsPage("timer", async (page) => {
      await mount(page, "time", task);
      const toggle = page.locator(".detail-time .time-toggle");
      assert.equal(await toggle.textContent(), "Start timer");
      await toggle.click();
      await eventually(async () => (await toggle.textContent()) === "Stop", "the stop button");
      assert.equal(await page.locator(".detail-time .time-total.is-running").count(), 1);
      assert.deepEqual(await text(page, ".detail-time .time-entry.is-running .time-length"), ["running"]);
      assert.equal(await page.locator(".detail-time .time-remove").count(), 0);
      await toggle.click();
      await eventually(async () => (await toggle.textContent()) === "Start timer", "the start button again");
      assert.equal(await page.locator(".detail-time .is-running").count(), 0);
      assert.deepEqual(await text(page, ".detail-time .time-entry .time-length"), ["under a minute"]);
      assert.equal(await page.locator(".detail-time .time-remove").count(), 1);
      assert.equal(countCalls(await host.calls(), "toggle_timer"), 2);
    });
  });
});

describe("notes", () => {
  test("in the desktop an empty section offers the picker; a picked note is attached, opened and detached", async () => {
    const task = await newTask("Notes here");
    const note = join(scratch, "Groceries list.plm");
    writeFileSync(note, "not really a note");
    await sectionsPage("notes", async (page) => {
      await mount(page, "notes", task);
      assert.deepEqual(await text(page, ".detail-notes .detail-empty"), ["No notes attached."]);
      const attach = page.getByRole("button", { name: "Attach a Pellam note" });

      // A closed picker attaches nothing.
      await host.reset();
      await attach.click();
      await eventually(async () => countCalls(await host.calls(), "pick_note") === 1, "the picker");
      await eventually(async () => !(await attach.isDisabled()), "the button back");
      assert.equal(countCalls(await host.calls(), "attach_note"), 0);

      await fileDialog(note);
      await attach.click();
      await eventually(async () => (await text(page, ".detail-notes .note-open")).length === 1, "the attached note");
      assert.deepEqual(await callsOf("attach_note"), [{ issueId: task.id, path: note }]);
      const opener = page.locator(".detail-notes .note-open");
      assert.equal(await opener.textContent(), "Groceries list");
      assert.equal(await opener.getAttribute("title"), note);

      await opener.click();
      await eventually(async () => (await callsOf("open_note")).length === 1, "the note opened");
      assert.deepEqual(await callsOf("open_note"), [{ path: note }]);

      await page.getByRole("button", { name: "Detach Groceries list" }).click();
      await eventually(async () => (await text(page, ".detail-notes .detail-empty")).length === 1, "the empty section again");
      assert.deepEqual(await invokeOk(host, "list_notes", { issueId: task.id }), []);
    });
  });

  test("a refused attachment is told in the command's words", async () => {
    const task = await newTask("Refused note");
    await sectionsPage("refused note", async (page) => {
      await mount(page, "notes", task);
      await host.failNext("attach_note", { code: "invalid", message: "That is not a note." });
      await fileDialog(join(scratch, "elsewhere.plm"));
      await page.getByRole("button", { name: "Attach a Pellam note" }).click();
      await eventually(async () => (await toasts(page)).at(-1) === "That is not a note.", "the refusal");
      assert.deepEqual(await text(page, ".detail-notes .detail-empty"), ["No notes attached."]);
    });
  });
});

// Queues the scripted answer of the host's next file dialog.
async function fileDialog(path: string): Promise<void> {
  const response = await fetch(`${host.origin}/__test/file-dialog`, {
    method: "POST",
    headers: { cookie: `wenlo_token=${host.token}`, "content-type": "application/json" },
    body: JSON.stringify({ path }),
  });
  assert.ok(response.ok, await response.text());
}

describe("branch", () => {
  // A task in a project whose folder is a clone of a bare remote, with the
  // task's branch published there.
  async function repository(slug: string) {
    const root = join(scratch, slug);
    const [remote, work, other] = ["remote.git", "work", "other"].map((d) => join(root, d));
    mkdirSync(root, { recursive: true });
    const task = await taskInProject(`Branch ${slug}`, work);
    git(root, "init", "-q", "--bare", "-b", "main", remote);
    git(root, "clone", "-q", remote, work);
    commit(work, "README");
    git(work, "push", "-q", "origin", "HEAD:main");
    const branch = branchOf(task, slug);
    git(work, "checkout", "-q", "-b", branch);
    commit(work, "first");
    git(work, "push", "-q", "-u", "origin", branch);
    return { task, work, other, remote, branch };
  }

  test("a branch ahead and behind reads both counts; once pushed in step it reads so", async () => {
    const repo = await repository("fix");
    // Somebody else pushes one commit; two are made here.
    git(scratch, "clone", "-q", "-b", repo.branch, repo.remote, repo.other);
    commit(repo.other, "theirs");
    git(repo.other, "push", "-q");
    commit(repo.work, "mine-1");
    commit(repo.work, "mine-2");
    git(repo.work, "fetch", "-q");
    await sectionsPage("branch standing", async (page) => {
      const cases: { prepare: () => void; words: string; cls: string }[] = [
        { prepare: () => undefined, words: "2 to push, 1 to pull", cls: "is-waiting" },
        {
          prepare: () => {
            git(repo.work, "pull", "-q", "--rebase");
            git(repo.work, "push", "-q");
          },
          words: "Pushed and in step",
          cls: "is-clear",
        },
      ];
      for (const c of cases) {
        c.prepare();
        assert.deepEqual(await mount(page, "branch", repo.task), { onPage: true, drawn: 3 });
        const section = page.locator(".detail-branch").last();
        assert.equal(await section.locator(".detail-heading").textContent(), "On this machine");
        assert.equal(await section.locator(".branch-name").getAttribute("title"), repo.branch);
        assert.equal(await section.locator(".branch-state").textContent(), c.words);
        const classes = (await section.locator(".branch-state").getAttribute("class"))!.split(" ").sort();
        assert.deepEqual(classes, ["branch-state", "chip", c.cls]);
        assert.equal(await section.locator(".branch-when").textContent(), "Last commit 3 hours ago");
      }
      const [asked] = await callsOf("repository_branches");
      assert.deepEqual(asked, { path: repo.work, workspaceId: s.workspaceId });
    });
  });

  test("no project, no folder, a folder that is no repository or no branch of the task: no section", async () => {
    const loose = await newTask("No project");
    const folderless = await taskInProject("No folder");
    const plain = join(scratch, "plain");
    mkdirSync(plain, { recursive: true });
    const notRepo = await taskInProject("Not a repository", plain);
    const repo = await repository("other-task");
    const unnamed = await invokeOk<Task>(host, "set_issue_project", { issueId: (await newTask("No branch")).id, projectId: repo.task.projectId });
    await sectionsPage("no branch", async (page) => {
      for (const [name, task] of [["no project", loose], ["no folder", folderless], ["not a repository", notRepo], ["no branch of its own", unnamed]] as const) {
        assert.deepEqual(await mount(page, "branch", task), { onPage: false, drawn: 0 }, name);
      }
      // The branch of the repository's own task is there, so the lookup itself works.
      assert.deepEqual(await mount(page, "branch", repo.task), { onPage: true, drawn: 3 });
    });
  });
});

describe("loading", () => {
  const kinds: { kind: Kind; command: string }[] = [
    { kind: "time", command: "issue_time" },
    { kind: "notes", command: "list_notes" },
    { kind: "branch", command: "repository_branches" },
  ];

  test("a section whose loading call fails takes itself off the page", async () => {
    const task = await taskWithBranch("Failing loads", "failing");
    await sectionsPage("failed loads", async (page) => {
      for (const { kind, command } of kinds) {
        await host.failNext(command, { code: "database-error", message: "disk I/O error" });
        assert.deepEqual(await mount(page, kind, task), { onPage: false, drawn: 0 }, kind);
        assert.equal((await mount(page, kind, task)).onPage, true, `${kind} without the failure`);
      }
      assert.deepEqual(await toasts(page), []);
    });
  });

  test("a section taken off the page before its answer drops the answer", async () => {
    const task = await taskWithBranch("Dropped answers", "drop");
    await sectionsPage("dropped answers", async (page) => {
      for (const { kind, command } of kinds) {
        await host.delayNext(command, 400);
        assert.deepEqual(await mount(page, kind, task, true), { onPage: false, drawn: 0 }, kind);
        // Left on the page, the same slow answer is drawn.
        await host.delayNext(command, 400);
        assert.equal((await mount(page, kind, task)).onPage, true, kind);
      }
    });
  });
});

describe("looks", () => {
  test("the three sections in the light and dark themes", async () => {
    const task = await taskWithBranch("Pretty sections", "tidy-the-sections-of-the-panel");
    await invokeOk(host, "log_time", { issueId: task.id, minutes: 95, note: "first pass at the layout" });
    await invokeOk(host, "log_time", { issueId: task.id, minutes: 20, note: "" });
    await invokeOk(host, "toggle_timer", { issueId: task.id });
    const note = join(scratch, "Design notes.plm");
    writeFileSync(note, "");
    await invokeOk(host, "attach_note", { issueId: task.id, path: note });
    mkdirSync(SHOTS, { recursive: true });
    for (const scheme of ["light", "dark"] as const) {
      await sectionsPage(
        `looks ${scheme}`,
        async (page) => {
          for (const kind of ["branch", "notes", "time"] as const) await mount(page, kind, task);
          await page.locator(".detail-time .time-minutes").focus();
          await page.screenshot({ path: join(SHOTS, `detail-sections-${scheme}.png`) });
        },
        { colorScheme: scheme },
      );
    }
    await invokeOk(host, "toggle_timer", { issueId: task.id });
  });
});
