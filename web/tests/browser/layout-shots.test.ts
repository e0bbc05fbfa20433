// Pictures of every layout on a team of 30 tasks, light and dark, at the
// window's usual size and at its smallest, under the run's output folder.
import assert from "node:assert/strict";
import { mkdirSync } from "node:fs";
import { dirname, join } from "node:path";
import { after, before, test } from "node:test";
import type { Browser } from "playwright-core";
import { addProject, addTask, addTeam, invokeOk, showTeam, start } from "./chrome-seed";
import { launchBrowser, startHost, waitForBoot, withPage, type TestHost } from "./support";

const OUT = join(dirname(process.env.WENLO_BROWSER_FAILURES ?? join(process.cwd(), "browser-failures")), "layouts");

let browser: Browser;
let host: TestHost;
let teamName = "";

const TITLES = [
  "Sign-in page keeps the address", "Export to CSV", "Dark theme contrast", "Offline banner", "Crash on empty title",
  "Faster board with 10k tasks", "Keyboard shortcut sheet", "Calendar week numbers", "Import from other trackers", "Reminder emails",
  "Attach screenshots", "Search by tag", "Mobile layout", "Undo a move", "Billing page copy",
  "Team invitations", "Archive old projects", "Sync conflicts log", "Print view", "Onboarding checklist",
  "Release notes", "Rate limit the API", "Audit trail", "Slow query on reports", "Translate settings",
  "Bulk edit priority", "Timeline zoom", "Weekly digest", "Accessible focus rings", "Retire the old importer",
];

before(async () => {
  [browser, host] = await Promise.all([launchBrowser(), startHost()]);
  const seed = await start(host);
  const team = await addTeam(host, seed, "Shots", "SHOT");
  teamName = team.name;
  const project = await addProject(host, seed, "Spring release");
  await invokeOk(host, "set_project_description", { id: project.id, text: "The spring release: faster boards, better import, and a calmer inbox." });
  const priorities = ["urgent", "high", "medium", "low", "none"];
  const ids: string[] = [];
  for (const [i, title] of TITLES.entries()) {
    const { id } = await addTask(host, seed, title, { priority: priorities[i % 5] }, team.id);
    ids.push(id);
    const day = (n: number) => new Date(Date.UTC(2026, 2, 2 + n, 12)).toISOString();
    const fields: Record<string, unknown> = {};
    if (i % 3 !== 2) fields.dueDate = day((i % 11) - 3);
    if (i % 4 === 0) fields.startDate = day((i % 11) - 8);
    if (Object.keys(fields).length > 0) await invokeOk(host, "update_issue", { args: { id, ...fields } });
    if (i < 10) await invokeOk(host, "set_issue_project", { issueId: id, projectId: project.id });
  }
  for (const [from, to] of [[0, 1], [1, 2], [1, 3], [4, 5], [5, 6], [2, 7], [8, 9], [9, 8]] as const) {
    await invokeOk(host, "link_issues", { from: ids[from], to: ids[to], kind: "blocks" });
  }
  mkdirSync(OUT, { recursive: true });
});
after(async () => {
  await browser?.close();
  await host?.stop();
});

// Each layout with what shows it has drawn its tasks, not a state on the way.
const LAYOUTS: [string, string][] = [
  ["Board", ".board .card"],
  ["List", ".issue-row"],
  ["Table", ".table-row"],
  ["Timeline", ".timeline-bar"],
  ["Calendar", ".calendar-chip"],
  ["Graph", ".graph-node"],
  ["Insights", ".insight"],
];
const SIZES: [string, { width: number; height: number }][] = [
  ["1400x900", { width: 1400, height: 900 }],
  ["1040x700", { width: 1040, height: 700 }],
];

for (const scheme of ["light", "dark"] as const) {
  for (const [size, viewport] of SIZES) {
    test(`every layout, ${scheme}, ${size}`, async () => {
      await withPage(
        browser,
        host,
        `shots ${scheme} ${size}`,
        async (page) => {
          await waitForBoot(page);
          await showTeam(page, teamName);
          for (const [layout, drawn] of LAYOUTS) {
            await page.locator(".layout-tab", { hasText: layout }).click();
            await page.waitForFunction(
              ([name, selector]) =>
                document.querySelector(".layout-tab[aria-selected='true']")?.textContent?.includes(name) && document.querySelector(`.view-content ${selector}`) && !document.querySelector(".view-loading"),
              [layout, drawn] as const,
            );
            await page.clock.runFor(1000);
            await page.screenshot({ path: join(OUT, `${layout.toLowerCase()}-${scheme}-${size}.png`) });
          }
          await page.locator(".side-row-label", { hasText: "Spring release" }).first().click();
          await page.locator(".layout-tab", { hasText: "Readme" }).click();
          await page.locator(".readme-editor").waitFor();
          await page.screenshot({ path: join(OUT, `readme-${scheme}-${size}.png`) });
          assert.deepEqual(await host.frontendErrors(), []);
        },
        { colorScheme: scheme, viewport },
      );
    });
  }
}

// The panels, over the board, at the usual size.
const PANELS: [string, string, string][] = [
  ["rules", "Rules", ".rules-panel .rule-builder"],
  ["repeating", "Repeating work", ".repeating-panel .panel-note"],
  ["import", "Bring work in", ".import-panel .import-file"],
  ["commits", "Commits", ".commits-panel .commits-choose"],
  ["assistants", "Connect an assistant", ".assistants-panel .assistants-row"],
];

for (const scheme of ["light", "dark"] as const) {
  test(`the panels, ${scheme}`, async () => {
    await withPage(
      browser,
      host,
      `panel shots ${scheme}`,
      async (page) => {
        await waitForBoot(page);
        await showTeam(page, teamName);
        for (const [name, entry, ready] of PANELS) {
          await page.keyboard.press("Control+k");
          await page.keyboard.type(entry);
          await page.keyboard.press("Enter");
          await page.locator(ready).first().waitFor();
          await page.clock.runFor(1000);
          await page.screenshot({ path: join(OUT, `panel-${name}-${scheme}.png`) });
          await page.keyboard.press("Escape");
          await page.clock.runFor(1000);
        }
        const settings = page.locator('button[title="Settings and checkpoints for Spring release"]');
        await page.locator(".side-row", { has: settings }).hover();
        await settings.click();
        await page.locator(".project-panel .milestone-builder").waitFor();
        await page.clock.runFor(1000);
        await page.screenshot({ path: join(OUT, `panel-project-${scheme}.png`) });
      },
      { colorScheme: scheme, viewport: { width: 1400, height: 900 } },
    );
  });
}
