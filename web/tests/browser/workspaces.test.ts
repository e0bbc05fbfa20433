// The workspaces panel against the online service's double on 127.0.0.1:
// the open workspace, another only on the service, opening it, and inviting
// people into the linked one.
import assert from "node:assert/strict";
import { mkdirSync } from "node:fs";
import { dirname, join } from "node:path";
import { after, before, test } from "node:test";
import type { Browser, Page } from "playwright-core";
import { invokeOk, start } from "./chrome-seed";
import { expectDrawnAsText, HOSTILE_TEXTS, WATCH_VIOLATIONS } from "./hostile-texts";
import { expectReload, forgetSeen, RECORD_TEXTS, seen, toastSaid, watchButton } from "./online-support";
import { doubleMissing, othersWorkspace, signInHost, startDouble, type ServiceDouble } from "./service-double";
import { eventually, eventuallyOn, launchBrowser, startHost, waitForBoot, withPage, type PageOptions, type TestHost } from "./support";

const skip = doubleMissing() ?? false;
const SHOTS = join(dirname(process.env.WENLO_BROWSER_FAILURES ?? join(process.cwd(), "browser-failures")), "panels");
const OPTIONS: PageOptions = { before: RECORD_TEXTS + WATCH_VIOLATIONS };
const OTHERS = `Bob’s place ${HOSTILE_TEXTS[0]}`;

let browser: Browser;
let host: TestHost;
let service: ServiceDouble;
let home = "";

before(async () => {
  if (skip) return;
  [browser, host, service] = await Promise.all([launchBrowser(), startHost(), startDouble()]);
  await start(host);
  const { me, workspaceId } = await signInHost(host, service, "olga@example.test", "Home base");
  home = workspaceId;
  const bob = await service.register("bob@example.test");
  await othersWorkspace(service, bob, "bobs-place", OTHERS, [[me, "member"]]);
});
after(async () => {
  await browser?.close();
  await host?.stop();
  await service?.stop();
});

const panel = (page: Page) => page.locator(".workspaces-panel:not(.is-closing)");
const row = (page: Page, id: string) => panel(page).locator(`.workspace-row[data-workspace="${id}"]`);

async function openFromChip(page: Page): Promise<void> {
  await page.locator(".topbar-workspace").click();
  await panel(page).locator(".workspace-row").nth(1).waitFor();
}

type Row = [string, string, string[]];

// Each row: its name, its second line, its buttons; expected in the order the service answered.
async function expectRows(page: Page, byId: Record<string, Row>): Promise<void> {
  const drawn = await panel(page)
    .locator(".workspace-row")
    .evaluateAll((list) => list.map((r) => [r.querySelector(".workspace-name")?.textContent, r.querySelector(".workspace-role")?.textContent, [...r.querySelectorAll(".workspace-line button")].map((b) => b.textContent)]));
  const order = (await invokeOk<{ id: string }[]>(host, "available_workspaces")).map((c) => c.id);
  assert.deepEqual(drawn, order.map((id) => byId[id]));
}

test("the chip opens the list: the open one has no button, one only on the service offers Get it; a failed Get it keeps the panel and its own label", { skip }, async () => {
  await withPage(
    browser,
    host,
    "workspaces list",
    async (page) => {
      await waitForBoot(page);
      await openFromChip(page);
      await expectRows(page, { "bobs-place": [OTHERS, "member", ["Get it"]], [home]: ["Home base", "owner · open now", ["Invite"]] });
      await expectDrawnAsText(page, row(page, "bobs-place").locator(".workspace-name"), OTHERS);
      assert.equal(await panel(page).locator(".panel-note").last().textContent(), "Workspaces are made, renamed and deleted on the website. This device opens them.");

      await host.failNext("switch_workspace", { code: "internal", message: "The disk is full." });
      await watchButton(page, '.workspace-row[data-workspace="bobs-place"] .workspace-open');
      await row(page, "bobs-place").locator(".workspace-open").click();
      await toastSaid(page, "The disk is full.");
      const button = row(page, "bobs-place").locator(".workspace-open");
      await eventually(async () => (await button.textContent()) === "Get it" && (await button.isEnabled()), "its own label back");
      assert.deepEqual((await seen(page)).button, ["Get it", "Opening…", "Get it"]);
      assert.equal(await panel(page).count(), 1);

      await page.keyboard.press("Escape");
      await eventuallyOn(page, () => page.evaluate(() => !document.querySelector(".workspaces-panel")), "the panel gone");
    },
    OPTIONS,
  );
});

test("inviting into the linked workspace: the link to copy, the invitations waiting, each revocable", { skip }, async () => {
  await withPage(
    browser,
    host,
    "workspaces invite",
    async (page) => {
      await waitForBoot(page);
      await openFromChip(page);
      assert.equal(await row(page, "bobs-place").locator(".workspace-invite-toggle").count(), 0);
      await row(page, home).locator(".workspace-invite-toggle").click();
      const invites = row(page, home).locator(".workspace-invites");
      await invites.locator(".workspace-invite-list:not([aria-busy])").waitFor();
      assert.equal(await invites.locator(".workspace-invite-list").textContent(), "Nobody is waiting to join.");

      await invites.locator(".workspace-invite-make").click();
      await toastSaid(page, "Whose email should it go to?");
      assert.equal((await host.calls()).filter((c) => c.command === "invite_member").length, 0);
      const email = `zoe+${HOSTILE_TEXTS[6]}@example.test`;
      await invites.locator(".workspace-invite-email").fill(email);
      await invites.locator(".workspace-invite-role").selectOption("admin");
      await invites.locator(".workspace-invite-make").click();
      await invites.locator(".workspace-invite").waitFor();
      const link = await invites.locator(".once-value").inputValue();
      assert.ok(link.startsWith(`${service.base}/invite/`), link);
      await expectDrawnAsText(page, invites.locator(".workspace-invite .online-main"), email);
      assert.equal(await invites.locator(".workspace-invite .online-quiet").textContent(), "admin");
      await invites.locator(".workspace-invite-copy").click();
      await eventually(async () => ["Copied.", "Select it and copy — this window would not let me."].includes((await seen(page)).toast.at(-1) ?? ""), "the copy");
      assert.ok(!(await seen(page)).toast.some((t) => t.includes(link)));

      // A revoke that fails says why and keeps the invitation; one that works takes it away.
      await host.failNext("revoke_invite", { code: "invalid", message: "The service is busy. Try again in a minute." });
      await forgetSeen(page);
      await invites.locator(".workspace-invite-revoke").click();
      await toastSaid(page, "The service is busy. Try again in a minute.");
      assert.equal(await invites.locator(".workspace-invite").count(), 1);
      await eventually(() => invites.locator(".workspace-invite-revoke").isEnabled(), "the button back");
      await invites.locator(".workspace-invite-revoke").click();
      await toastSaid(page, "Revoked. That link no longer lets anybody in.");
      await eventually(async () => (await invites.locator(".workspace-invite").count()) === 0, "the invitation gone");
      assert.deepEqual(await invokeOk(host, "workspace_invites"), []);

      await page.keyboard.press("Escape");
      await eventuallyOn(page, () => page.evaluate(() => !document.querySelector(".workspaces-panel")), "the panel gone");
      assert.ok(!(await page.evaluate(() => document.documentElement.outerHTML)).includes(link), "the link left on the page");
    },
    OPTIONS,
  );
});

test("pictures of the workspaces panel, light and dark, at the usual size and the smallest", { skip }, async () => {
  await invokeOk(host, "invite_member", { email: "zoe@example.test", role: "member" });
  mkdirSync(SHOTS, { recursive: true });
  for (const colorScheme of ["light", "dark"] as const) {
    for (const viewport of [{ width: 1400, height: 900 }, { width: 1040, height: 700 }]) {
      await withPage(
        browser,
        host,
        `workspaces shot ${colorScheme} ${viewport.width}`,
        async (page) => {
          await waitForBoot(page);
          await openFromChip(page);
          await row(page, home).locator(".workspace-invite-toggle").click();
          await panel(page).locator(".workspace-invites .workspace-invite").waitFor();
          await page.clock.runFor(1000);
          await page.screenshot({ path: join(SHOTS, `workspaces-${colorScheme}-${viewport.width}x${viewport.height}.png`) });
        },
        { colorScheme, viewport },
      );
    }
  }
});

test("Get it opens the other workspace and the page starts again there; the first now reads Open", { skip }, async () => {
  await withPage(
    browser,
    host,
    "workspaces switch",
    async (page) => {
      await waitForBoot(page);
      await openFromChip(page);
      await expectReload(page, () => row(page, "bobs-place").locator(".workspace-open").click());
      await waitForBoot(page);
      await openFromChip(page);
      await expectRows(page, { "bobs-place": [OTHERS, "member · open now", []], [home]: ["Home base", "owner", ["Open"]] });
      assert.equal(await page.locator(".topbar-workspace").textContent(), OTHERS);
    },
    OPTIONS,
  );
});
