// A project's panel (standing, folder, checkpoints) and the goal's projects
// picker, through the sidebar.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import type { Browser, Page } from "playwright-core";
import { addProject, invokeOk, start, type Start } from "./chrome-seed";
import { HOSTILE_TEXTS, WATCH_VIOLATIONS, expectNoPayloadRan } from "./hostile-texts";
import { eventually, launchBrowser, startHost, waitForBoot, withPage, type TestHost } from "./support";

let browser: Browser;
let host: TestHost;
let seed: Start;

before(async () => {
  [browser, host] = await Promise.all([launchBrowser(), startHost()]);
  seed = await start(host);
});
after(async () => {
  await browser?.close();
  await host?.stop();
});

const callsOf = async (command: string) => (await host.calls()).filter((c) => c.command === command);
const panel = (page: Page) => page.locator(".project-panel:not(.is-closing)");

async function openProjectPanel(page: Page, name: string): Promise<void> {
  await waitForBoot(page);
  // A row's actions show while the pointer is over it.
  const action = page.locator(`button[title="Settings and checkpoints for ${name}"]`);
  await page.locator(".side-row", { has: action }).hover();
  await action.click();
  await panel(page).locator(".milestone-builder, .milestones-empty, .milestone-list").first().waitFor();
}

async function answerDialog(path: string | null): Promise<void> {
  const response = await fetch(`${host.origin}/__test/file-dialog`, {
    method: "POST",
    headers: { cookie: `wenlo_token=${host.token}`, "content-type": "application/json" },
    body: JSON.stringify({ path }),
  });
  assert.ok(response.ok);
}

test("checkpoints read their day in words; a blank name is refused without a call; a new one is sent at midday", async () => {
  const project = await addProject(host, seed, "Checkpoints");
  // The page's clock stands at 2026-03-02 09:30 UTC.
  const due: [string, string][] = [
    ["Yesterday one", "2026-03-01T12:00:00Z"],
    ["Today one", "2026-03-02T18:00:00Z"],
    ["Tomorrow one", "2026-03-03T06:00:00Z"],
    ["Later one", "2026-03-04T12:00:00Z"],
  ];
  for (const [name, targetDate] of due) await invokeOk(host, "create_milestone", { projectId: project.id, name, targetDate });
  await withPage(browser, host, "checkpoints", async (page) => {
    await openProjectPanel(page, "Checkpoints");
    const facts = await panel(page).locator(".milestone-facts").allTextContents();
    assert.deepEqual(facts, [
      "1 Mar — a day late · nothing on it yet",
      "2 Mar — today · nothing on it yet",
      "3 Mar — tomorrow · nothing on it yet",
      "4 Mar · nothing on it yet",
    ]);
    await host.reset();
    await panel(page).locator(".milestone-name-input").fill("   ");
    await panel(page).locator(".milestone-add").click();
    await page.waitForFunction(() => document.querySelector(".project-message")?.textContent === "A checkpoint needs a name.");
    assert.equal((await callsOf("create_milestone")).length, 0);

    await panel(page).locator(".milestone-name-input").fill("Launch");
    await panel(page).locator(".milestone-date-input").fill("2026-03-20");
    await panel(page).locator(".milestone-add").click();
    const made = await eventually(async () => (await callsOf("create_milestone"))[0], "the checkpoint");
    assert.deepEqual(made.args, { projectId: project.id, name: "Launch", targetDate: "2026-03-20T12:00:00.000Z" });
    await page.waitForFunction(() => document.querySelectorAll(".project-panel .milestone-row").length === 5);
  });
});

test("the folder: a cancelled dialog changes nothing and leaves the button enabled; Tab stays inside", async () => {
  await addProject(host, seed, "Foldered");
  await withPage(browser, host, "project folder", async (page) => {
    await openProjectPanel(page, "Foldered");
    await host.reset();
    await answerDialog(null);
    const choose = panel(page).locator(".project-folder-choose");
    await choose.click();
    await eventually(async () => (await callsOf("pick_repository")).length === 1, "the picker");
    await page.waitForFunction(() => !document.querySelector<HTMLButtonElement>(".project-folder-choose")?.disabled);
    assert.equal((await callsOf("set_project_folder")).length, 0);
    assert.equal(await panel(page).locator(".project-folder-none").textContent(), "Not pointed at a folder yet");

    // Tab from the last control wraps to the first, Shift+Tab back.
    const last = panel(page).locator(".milestone-add");
    await last.focus();
    await page.keyboard.press("Tab");
    assert.ok(await page.evaluate(() => document.activeElement?.classList.contains("panel-close")));
    await page.keyboard.press("Shift+Tab");
    assert.ok(await page.evaluate(() => document.activeElement?.classList.contains("milestone-add")));
  });
});

test("the goal picker sends the whole set, an empty one when everything is unticked; hostile names stay text", async () => {
  const names = ["Picker one", "Picker two", ...HOSTILE_TEXTS.slice(0, 3)];
  const ids: string[] = [];
  for (const name of names) ids.push((await addProject(host, seed, name)).id);
  const goal = await invokeOk<{ id: string }>(host, "create_initiative", { workspaceId: seed.workspaceId, name: "Grow" });
  await invokeOk(host, "set_initiative_projects", { id: goal.id, projectIds: [ids[0], ids[1]] });
  await withPage(
    browser,
    host,
    "goal picker",
    async (page) => {
      await waitForBoot(page);
      const choose = page.locator('button[title^="Choose which projects count towards this"]').first();
      await page.locator(".side-row", { has: choose }).hover();
      await choose.click();
      const picker = page.locator(".goal-projects:not(.is-closing)");
      await picker.waitFor();
      assert.equal(await picker.locator(".goal-projects-summary").textContent(), "2 projects");
      for (const name of HOSTILE_TEXTS.slice(0, 3)) assert.equal(await picker.locator(".goal-projects-name", { hasText: name }).count(), 1);
      await expectNoPayloadRan(page);
      await host.reset();
      for (const name of ["Picker one", "Picker two"]) await picker.locator(".goal-projects-row", { hasText: name }).locator("input").uncheck();
      assert.equal(await picker.locator(".goal-projects-summary").textContent(), "Nothing selected — this goal will roll up no work");
      await picker.locator(".goal-projects-save").click();
      const saved = await eventually(async () => (await callsOf("set_initiative_projects"))[0], "the save");
      assert.deepEqual(saved.args, { id: goal.id, projectIds: [] });
    },
    { before: WATCH_VIOLATIONS },
  );
});

// The start-up answer names the user's role: the page is loaded again with it.
async function asRole(page: Page, role: string): Promise<void> {
  await page.route("**/__shell/invoke/bootstrap", async (route) => {
    const answer = await (await route.fetch()).json();
    if (answer.ok) answer.value.currentUserRole = role;
    await route.fulfill({ json: answer });
  });
  await page.reload();
}

test("a member sees the standing but no put-away, delete or checkpoint controls; a guest sees the standing disabled", async () => {
  const project = await addProject(host, seed, "Roles");
  await invokeOk(host, "create_milestone", { projectId: project.id, name: "Beta", targetDate: null });
  const cases: { role: string; standing: boolean; manage: boolean }[] = [
    { role: "owner", standing: true, manage: true },
    { role: "member", standing: true, manage: false },
    { role: "guest", standing: false, manage: false },
  ];
  for (const c of cases) {
    await withPage(browser, host, `roles ${c.role}`, async (page) => {
      await asRole(page, c.role);
      await openProjectPanel(page, "Roles");
      const seen = await page.evaluate(() => {
        const root = document.querySelector(".project-panel:not(.is-closing)")!;
        return {
          standing: !root.querySelector<HTMLSelectElement>(".project-status")!.disabled,
          archive: !!root.querySelector(".project-archive"),
          remove: !!root.querySelector(".project-delete"),
          builder: !!root.querySelector(".milestone-builder"),
          milestoneDelete: !root.querySelector<HTMLButtonElement>(".milestone-delete")!.disabled,
        };
      });
      assert.deepEqual(seen, { standing: c.standing, archive: c.manage, remove: c.manage, builder: c.manage, milestoneDelete: c.manage }, c.role);
    });
  }
});
