// The commits panel on a temporary git repository.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, test } from "node:test";
import type { Browser, Page } from "playwright-core";
import { addProject, addTeam, invokeOk, start, type Start } from "./chrome-seed";
import { HOSTILE_TEXTS, WATCH_VIOLATIONS, expectNoPayloadRan } from "./hostile-texts";
import { eventually, launchBrowser, startHost, waitForBoot, withPage, type TestHost } from "./support";

let browser: Browser;
let host: TestHost;
let seed: Start;
let repo = "";
let notRepo = "";

function git(...args: string[]): void {
  const run = spawnSync("git", ["-C", repo, ...args], {
    encoding: "utf8",
    env: { ...process.env, GIT_AUTHOR_NAME: "Ada", GIT_AUTHOR_EMAIL: "ada@example.test", GIT_COMMITTER_NAME: "Ada", GIT_COMMITTER_EMAIL: "ada@example.test" },
  });
  if (run.status !== 0) throw new Error(`git ${args.join(" ")}: ${run.stderr}`);
}

before(async () => {
  [browser, host] = await Promise.all([launchBrowser(), startHost()]);
  seed = await start(host);
  await addTeam(host, seed, "Commits team", "CMT");
  repo = mkdtempSync(join(tmpdir(), "wenlo-commits-"));
  notRepo = mkdtempSync(join(tmpdir(), "wenlo-plain-"));
  git("init", "-q");
  git("commit", "-q", "--allow-empty", "-m", "CMT-1 and CMT-2: one change for two tasks");
  git("commit", "-q", "--allow-empty", "-m", "CMT-2 tidy up");
  git("commit", "-q", "--allow-empty", "-m", `CMT-3 ${HOSTILE_TEXTS[0]}`);
  git("commit", "-q", "--allow-empty", "-m", "no reference here");
});
after(async () => {
  await browser?.close();
  await host?.stop();
  for (const dir of [repo, notRepo]) if (dir) rmSync(dir, { recursive: true, force: true });
});

const callsOf = async (command: string) => (await host.calls()).filter((c) => c.command === command);
const panel = (page: Page) => page.locator(".commits-panel:not(.is-closing)");

async function openCommits(page: Page): Promise<void> {
  await page.keyboard.press("Control+k");
  await page.keyboard.type("Commits");
  await page.keyboard.press("Enter");
  await panel(page).waitFor();
}

async function answerDialog(path: string | null): Promise<void> {
  const response = await fetch(`${host.origin}/__test/file-dialog`, {
    method: "POST",
    headers: { cookie: `wenlo_token=${host.token}`, "content-type": "application/json" },
    body: JSON.stringify({ path }),
  });
  assert.ok(response.ok);
}

test("commits grouped by task, one naming two under both; the folder's last part; hostile subjects stay text", async () => {
  await invokeOk(host, "set_setting", { key: "git.repository", value: `${repo}/` });
  await withPage(
    browser,
    host,
    "commits",
    async (page) => {
      await waitForBoot(page);
      await openCommits(page);
      await panel(page).locator(".commits-group").first().waitFor();
      const groups = await panel(page).evaluate((root) =>
        [...root.querySelectorAll(".commits-group")].map((g) => [g.querySelector(".commits-reference")!.textContent, [...g.querySelectorAll(".commits-subject")].map((s) => s.textContent)]),
      );
      assert.deepEqual(groups, [
        ["CMT-3", [`CMT-3 ${HOSTILE_TEXTS[0]}`]],
        ["CMT-2", ["CMT-2 tidy up", "CMT-1 and CMT-2: one change for two tasks"]],
        ["CMT-1", ["CMT-1 and CMT-2: one change for two tasks"]],
      ]);
      const folder = repo.split("/").at(-1);
      assert.equal(await panel(page).locator(".commits-folder").textContent(), `Reading ${folder}`);
      assert.equal((await panel(page).locator(".commits-hash").first().textContent())!.length, 7);
      await expectNoPayloadRan(page);
    },
    { before: WATCH_VIOLATIONS },
  );
});

test("not a repository: git's words and a different folder; choosing stores only the workspace's folder", async () => {
  await invokeOk(host, "set_setting", { key: "git.repository", value: notRepo });
  const one = await addProject(host, seed, "With a folder");
  const other = await addProject(host, seed, "Another");
  await invokeOk(host, "set_project_folder", { projectId: one.id, path: repo });
  const goal = await invokeOk<{ id: string }>(host, "create_initiative", { workspaceId: seed.workspaceId, name: "Both projects" });
  await invokeOk(host, "set_initiative_projects", { id: goal.id, projectIds: [one.id, other.id] });
  await withPage(browser, host, "commits not a repository", async (page) => {
    await waitForBoot(page);
    await openCommits(page);
    await panel(page).locator(".commits-problem").waitFor();
    assert.match((await panel(page).locator(".commits-problem").textContent())!, /git|repository/i);
    assert.equal(await panel(page).locator(".commits-choose").textContent(), "Choose a different folder");
    await page.keyboard.press("Escape");
    await page.waitForFunction(() => !document.querySelector(".commits-panel:not(.is-closing)"));

    // One project with its own folder: that folder is read.
    await page.locator(".side-row-label", { hasText: "With a folder" }).first().click();
    await host.reset();
    await openCommits(page);
    await panel(page).locator(".commits-group").first().waitFor();
    assert.equal((await callsOf("repository_commits"))[0]!.args.path, repo);
    // Choosing a folder there changes only the workspace's.
    await answerDialog(repo);
    await panel(page).locator(".commits-choose").click();
    await eventually(async () => (await callsOf("set_setting")).some((c) => c.args.key === "git.repository"), "the setting");
    assert.equal(await invokeOk(host, "project_folder", { projectId: one.id }), repo);
    assert.equal(await invokeOk(host, "get_setting", { key: "git.repository" }), repo);
    await page.keyboard.press("Escape");
    await invokeOk(host, "set_setting", { key: "git.repository", value: notRepo });

    // Two projects in the filter (a goal's), one with a folder: the workspace's folder.
    await page.locator(".side-row-label", { hasText: "Both projects" }).first().click();
    await page.waitForFunction(() => document.querySelector(".view-title-text")?.textContent === "Both projects");
    await host.reset();
    await openCommits(page);
    await panel(page).locator(".commits-problem").waitFor();
    assert.equal((await callsOf("repository_commits")).at(-1)!.args.path, notRepo);
    assert.equal((await callsOf("project_folder")).length, 0);
  });
});
