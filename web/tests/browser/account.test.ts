// The account panel against the online service's double on 127.0.0.1: signing
// in, sharing, syncing, tokens, webhooks, people and their roles, joining
// with an invite link; secrets only ever in their fields.
import assert from "node:assert/strict";
import { mkdirSync, readdirSync, readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { after, before, test } from "node:test";
import type { Browser, Page } from "playwright-core";
import { invokeOk, start } from "./chrome-seed";
import { expectDrawnAsText, HOSTILE_TEXTS, WATCH_VIOLATIONS } from "./hostile-texts";
import { expectReload, forgetSeen, lastToast, RECORD_TEXTS, seen, toastSaid, watchButton } from "./online-support";
import { doubleMissing, othersWorkspace, PASSWORD, startDouble, type Person, type ServiceDouble } from "./service-double";
import { countCalls, eventually, eventuallyOn, launchBrowser, runFromPalette, startHost, waitForBoot, withPage, type PageOptions, type TestHost } from "./support";

const skip = doubleMissing() ?? false;
const OFFLINE = "Wenlo can’t reach the server. Your work is safe here.";
const SHOTS = join(dirname(process.env.WENLO_BROWSER_FAILURES ?? join(process.cwd(), "browser-failures")), "panels");

let browser: Browser;
let host: TestHost;
let service: ServiceDouble;
// Every secret the suite saw, looked for afterwards where none may be.
const secrets = new Set<string>([PASSWORD]);
const OPTIONS: PageOptions = { before: RECORD_TEXTS + WATCH_VIOLATIONS };

before(async () => {
  if (skip) return;
  [browser, host, service] = await Promise.all([launchBrowser(), startHost(), startDouble()]);
  await start(host);
  await invokeOk(host, "set_setting", { key: "sync_default_server_url", value: service.base });
});
after(async () => {
  await browser?.close();
  await host?.stop();
  await service?.stop();
});

const panel = (page: Page) => page.locator(".account-panel:not(.is-closing)");

async function openAccount(page: Page): Promise<void> {
  await runFromPalette(page, "Account and sync");
  await panel(page).locator(".account-sign-in-form, .account-summary").waitFor();
}

const calls = async (command: string) => (await host.calls()).filter((c) => c.command === command);

test("signing in: the server it starts from, empty fields refused, a new account, Enter in the password field", { skip }, async () => {
  await withPage(
    browser,
    host,
    "account sign-in",
    async (page) => {
      await waitForBoot(page);
      await openAccount(page);
      const form = panel(page);
      assert.equal(await form.locator(".account-server").inputValue(), service.base);
      // The e-mail takes the focus a moment after the form shows.
      await eventuallyOn(page, () => page.evaluate(() => document.activeElement?.classList.contains("account-email")), "the e-mail field focused");

      await form.locator(".account-sign-in").click();
      await toastSaid(page, "Fill in your email and password.");
      assert.equal((await calls("sign_in")).length, 0);

      await form.locator(".account-email").fill("  olga@example.test ");
      await form.locator(".account-password").fill(PASSWORD);
      await form.locator(".account-register").click();
      await toastSaid(page, "Signed in. Your work is now backed up.");
      await form.locator(".account-summary").waitFor();
      assert.equal(await form.locator(".account-who").textContent(), "olga@example.test");
      assert.equal(await form.locator(".account-status").textContent(), "Signed in. This device isn’t sharing a workspace yet.");
      assert.equal(await form.locator(".account-where").textContent(), service.base);
      const made = (await calls("sign_in")).at(-1)!.args.args as Record<string, unknown>;
      assert.deepEqual([made.email, made.register, made.server], ["olga@example.test", true, service.base]);

      await form.locator(".account-sign-out").click();
      await toastSaid(page, "Signed out. Your work stays on this device.");
      await form.locator(".account-password").waitFor();

      // A wrong password: the service's words, and the form stays as typed.
      await form.locator(".account-email").fill("olga@example.test");
      await form.locator(".account-password").fill("not the password");
      await form.locator(".account-password").press("Enter");
      await toastSaid(page, "That e-mail address and password don't match.");
      assert.equal(await form.locator(".account-email").inputValue(), "olga@example.test");

      await watchButton(page, ".account-sign-in");
      await form.locator(".account-password").fill(PASSWORD);
      await form.locator(".account-password").press("Enter");
      await form.locator(".account-summary").waitFor();
      assert.ok((await seen(page)).button.includes("Signing in…"), JSON.stringify((await seen(page)).button));
      assert.equal(((await calls("sign_in")).at(-1)!.args.args as { register: boolean }).register, false);
    },
    OPTIONS,
  );
});

test("sharing, syncing, and the token and webhook blocks: shown once, kept through reloads, gone on closing", { skip }, async () => {
  await withPage(
    browser,
    host,
    "account share",
    async (page) => {
      await waitForBoot(page);
      await openAccount(page);
      const view = panel(page);
      await view.locator(".account-share-name").fill("   ");
      await view.locator(".account-share").click();
      await toastSaid(page, "Give the workspace a name first.");
      assert.equal((await calls("link_workspace")).length, 0);
      await view.locator(".account-share-name").fill("Product Team!");
      await view.locator(".account-share").click();
      await toastSaid(page, "This workspace is now shared.");
      assert.deepEqual((await calls("link_workspace")).at(-1)!.args, { name: "Product Team!", slug: "product-team" });
      // Nothing has gone out yet: the workspace's work waits.
      await view.locator(".account-sync").waitFor();
      assert.match((await view.locator(".account-status").textContent())!, /^(1 change|\d+ changes) waiting to go out\.$/);

      await host.failNext("sync_now", { code: "offline", message: "Wenlo can't reach the server right now." });
      await view.locator(".account-sync").click();
      await toastSaid(page, OFFLINE);
      await eventually(async () => (await view.locator(".account-sync").textContent()) === "Sync now" && (await view.locator(".account-sync").isEnabled()), "the button back");
      await view.locator(".account-sync").click();
      await eventually(async () => ["Already up to date.", "Brought in 1 change."].includes(await lastToast(page)) || /^Brought in \d+ changes\.$/.test(await lastToast(page)), "the sync");
      await eventually(async () => (await view.locator(".account-status").textContent()) === "Everything is up to date.", "the status after syncing");

      // Tokens: refused without a name; a new one shown once, and kept while the list reloads.
      await view.locator(".account-make-token").click();
      await toastSaid(page, "What is the token for?");
      const hostile = HOSTILE_TEXTS[0]!;
      await view.locator(".account-token-name").fill(hostile);
      await view.locator(".account-token-scope").selectOption("write");
      await view.locator(".account-make-token").click();
      await view.locator(".account-token").first().waitFor();
      const first = await view.locator(".once-value").inputValue();
      assert.ok(first.length >= 16);
      secrets.add(first);
      await expectDrawnAsText(page, view.locator(".account-token .online-main").first(), hostile);
      assert.equal(await view.locator(".account-token-name").inputValue(), "");
      assert.deepEqual((await calls("create_api_token")).at(-1)!.args, { name: hostile, scope: "write" });

      await view.locator(".account-token-name").fill("CI");
      await view.locator(".account-make-token").click();
      await eventually(async () => (await view.locator(".account-token").count()) === 2, "two tokens");
      const second = await view.locator(".once-value").inputValue();
      assert.notEqual(second, first);
      secrets.add(second);

      // A revoke that fails says why and keeps its row; one that works says so, and the block stays.
      const { workspace } = await invokeOk<{ workspace: string }>(host, "sync_status");
      const tokens = await invokeOk<{ id: string; name: string }[]>(host, "api_tokens");
      const ci = tokens.find((t) => t.name === "CI")!;
      await service.fail(`/api/workspaces/${workspace}/tokens/${ci.id}`, 503, "busy", "The service is busy. Try again in a minute.");
      const ciRow = view.locator(`.account-token[data-token="${ci.id}"]`);
      await forgetSeen(page);
      await ciRow.locator(".account-revoke").click();
      await toastSaid(page, "The service is busy. Try again in a minute.");
      assert.ok(!(await seen(page)).toast.includes("Revoked. It stops working immediately."));
      assert.equal(await ciRow.count(), 1);
      await eventually(() => ciRow.locator(".account-revoke").isEnabled(), "the revoke button back");
      assert.equal(await ciRow.locator(".account-revoke").getAttribute("aria-label"), "Revoke CI");
      await ciRow.locator(".account-revoke").click();
      await toastSaid(page, "Revoked. It stops working immediately.");
      await eventually(async () => (await ciRow.count()) === 0, "the row gone");
      assert.equal(await view.locator(".once-value").inputValue(), second);

      // Webhooks: an address without https is refused before any call.
      await view.locator(".account-webhook-url").fill("http://hooks.example.test/in");
      await view.locator(".account-add-webhook").click();
      await toastSaid(page, "The address has to start with https:// — this carries your work.");
      assert.equal((await calls("create_webhook")).length, 0);
      const address = `https://hooks.example.test/${HOSTILE_TEXTS[1]}`;
      await view.locator(".account-webhook-url").fill(`  ${address} `);
      await view.locator(".account-add-webhook").click();
      await view.locator(".account-webhook").waitFor();
      assert.deepEqual((await calls("create_webhook")).at(-1)!.args, { url: address });
      await expectDrawnAsText(page, view.locator(".account-webhook .online-main"), address);
      assert.equal(await view.locator(".account-webhook .online-quiet").textContent(), "nothing sent yet");
      const signing = await view.locator(".account-part-webhooks .once-value").inputValue();
      assert.ok(signing.length >= 16);
      secrets.add(signing);

      const [hook] = await invokeOk<{ id: string }[]>(host, "webhooks");
      await service.fail(`/api/workspaces/${workspace}/webhooks/${hook!.id}`, 503, "busy", "The service is busy. Try again in a minute.");
      await forgetSeen(page);
      await view.locator(".account-webhook-remove").click();
      await toastSaid(page, "The service is busy. Try again in a minute.");
      assert.ok(!(await seen(page)).toast.includes("Removed. Nothing more will be sent there."));
      assert.equal(await view.locator(".account-webhook").count(), 1);
      await eventually(() => view.locator(".account-webhook-remove").isEnabled(), "the remove button back");
      await view.locator(".account-webhook-remove").click();
      await toastSaid(page, "Removed. Nothing more will be sent there.");
      await eventually(async () => (await view.locator(".account-webhook").count()) === 0, "the webhook gone");

      // The password: refused while empty; a change empties both fields.
      await view.locator(".account-change-password").click();
      await toastSaid(page, "Type your current password first.");
      await view.locator(".account-current-password").fill(PASSWORD);
      await view.locator(".account-change-password").click();
      await toastSaid(page, "What should the new one be?");
      const next = "a new password 42";
      secrets.add(next);
      await view.locator(".account-new-password").fill(next);
      await view.locator(".account-change-password").click();
      await toastSaid(page, "Password changed.");
      assert.deepEqual([await view.locator(".account-current-password").inputValue(), await view.locator(".account-new-password").inputValue()], ["", ""]);
      await invokeOk(host, "change_password", { currentPassword: next, newPassword: PASSWORD });

      // Closing takes the blocks with it: nothing of a secret is left on the page.
      await page.keyboard.press("Escape");
      await eventuallyOn(page, () => page.evaluate(() => !document.querySelector(".account-panel")), "the panel gone");
      const html = await page.evaluate(() => document.documentElement.outerHTML + JSON.stringify(localStorage) + JSON.stringify(sessionStorage));
      for (const secret of secrets) assert.ok(!html.includes(secret), "a secret left on the page");
      await openAccount(page);
      assert.equal(await panel(page).locator(".once-value").count(), 0);
      for (const text of (await seen(page)).toast) for (const secret of secrets) assert.ok(!text.includes(secret), `a secret in the toast ${text}`);
      await page.keyboard.press("Escape");
    },
    OPTIONS,
  );
});

test("pictures of the account panel, light and dark, at the usual size and the smallest", { skip }, async () => {
  // The shared workspace with a plainly named token and a webhook to show.
  for (const token of await invokeOk<{ id: string }[]>(host, "api_tokens")) await invokeOk(host, "revoke_api_token", { id: token.id });
  await invokeOk(host, "create_api_token", { name: "Release script", scope: "read" });
  await invokeOk(host, "create_webhook", { url: "https://hooks.example.test/wenlo" });
  mkdirSync(SHOTS, { recursive: true });
  for (const colorScheme of ["light", "dark"] as const) {
    for (const viewport of [{ width: 1400, height: 900 }, { width: 1040, height: 700 }]) {
      await withPage(
        browser,
        host,
        `account shot ${colorScheme} ${viewport.width}`,
        async (page) => {
          await waitForBoot(page);
          await openAccount(page);
          await panel(page).locator(".account-token").waitFor();
          await panel(page).locator(".account-member").waitFor();
          await page.clock.runFor(1000);
          await page.screenshot({ path: join(SHOTS, `account-${colorScheme}-${viewport.width}x${viewport.height}.png`) });
        },
        { colorScheme, viewport },
      );
    }
  }
  assert.equal(countCalls(await host.calls(), "log_js_error"), 0);
  await invokeOk(host, "delete_webhook", { id: (await invokeOk<{ id: string }[]>(host, "webhooks"))[0]!.id });
});

test("people: the owner's and an admin's choices, never over the owner; hand-over asks first; a member only leaves, and leaving starts the page again", { skip }, async () => {
  const { workspace, email } = await invokeOk<{ workspace: string; email: string }>(host, "sync_status");
  const me = await service.login(email);
  const [ada, mia, gus, zed] = await Promise.all(["ada", "mia", "gus", "zed"].map((n) => service.register(`${n}@example.test`)));
  const hostile = HOSTILE_TEXTS[2]!;
  await service.request("PATCH", "/api/me", { displayName: hostile }, gus!.token);
  for (const [person, role] of [[ada, "admin"], [mia, "member"], [gus, "guest"], [zed, "member"]] as [Person, string][]) {
    const invite = await invokeOk<{ token: string; link: string }>(host, "invite_member", { email: person.email, role });
    await service.request("POST", "/api/invites/accept", { token: invite.token }, person.token);
  }
  type Row = [string, string[] | string, string | null];
  // Each row: its name, the roles offered (or the role's words) and its button.
  const rows = (page: Page): Promise<Row[]> =>
    panel(page)
      .locator(".account-member")
      .evaluateAll((list) =>
        list.map((r) => {
          const select = r.querySelector("select");
          return [
            r.querySelector(".account-member-name")!.textContent ?? "",
            select ? [...select.options].map((o) => o.textContent ?? "") : (r.querySelector(".account-role")?.textContent ?? ""),
            r.querySelector(".account-remove")?.textContent ?? null,
          ] as Row;
        }),
      );
  const CHOICES = ["guest", "member", "admin"];

  await withPage(
    browser,
    host,
    "account people",
    async (page) => {
      await waitForBoot(page);
      await openAccount(page);
      await panel(page).locator(".account-member").nth(4).waitFor();
      assert.deepEqual(await rows(page), [
        ["olga (you)", "owner", null],
        ["ada", [...CHOICES, "owner (hand over)"], "Remove"],
        ["mia", [...CHOICES, "owner (hand over)"], "Remove"],
        [hostile, [...CHOICES, "owner (hand over)"], "Remove"],
        ["zed", [...CHOICES, "owner (hand over)"], "Remove"],
      ]);
      await expectDrawnAsText(page, panel(page).locator(`.account-member[data-user="${gus!.userId}"] .account-member-name`), hostile);
      assert.equal(await panel(page).locator(`.account-member[data-user="${mia!.userId}"] select`).getAttribute("aria-label"), "What mia can do");

      const member = (p: Person) => panel(page).locator(`.account-member[data-user="${p.userId}"]`);
      await member(mia!).locator("select").selectOption("admin");
      await toastSaid(page, "mia is now admin.");
      await host.failNext("set_member_role", { code: "forbidden", message: "Only owners and admins can change members." });
      await member(gus!).locator("select").selectOption("member");
      await toastSaid(page, "Only owners and admins can change members.");
      assert.equal(await member(gus!).locator("select").inputValue(), "guest");

      await member(zed!).locator(".account-remove").click();
      assert.equal(await page.locator(".ask-title").textContent(), "Remove zed?");
      await page.locator(".ask-confirm").click();
      await toastSaid(page, "zed was removed.");
      await eventually(async () => (await member(zed!).count()) === 0, "zed gone");

      // Handing over asks first; no puts the choice back.
      await member(ada!).locator("select").selectOption("owner");
      assert.equal(await page.locator(".ask-title").textContent(), "Hand this workspace to ada?");
      await page.locator(".ask-cancel").click();
      await eventually(async () => (await member(ada!).locator("select").inputValue()) === "admin", "the choice back");
      assert.equal((await calls("hand_over_workspace")).length, 0);
      await member(ada!).locator("select").selectOption("owner");
      assert.equal(await page.locator(".ask-confirm").textContent(), "Hand it over");
      await page.locator(".ask-confirm").click();
      await toastSaid(page, "ada owns this workspace now.");
      // Now an admin: nothing over the owner or another admin; a guest's role and removal.
      await eventually(async () => (await rows(page))[0]?.[1] === "admin", "the people again");
      assert.deepEqual(await rows(page), [
        ["olga (you)", "admin", "Leave"],
        ["ada", "owner", null],
        ["mia", "admin", null],
        [hostile, CHOICES, "Remove"],
      ]);

      // The new owner makes me a member: I may only leave.
      await service.request("PATCH", `/api/workspaces/${workspace}/members/${me.userId}`, { role: "member" }, ada!.token);
      await page.keyboard.press("Escape");
      await eventuallyOn(page, () => page.evaluate(() => !document.querySelector(".account-panel")), "the panel gone");
      await openAccount(page);
      await panel(page).locator(".account-member").nth(3).waitFor();
      assert.deepEqual(await rows(page), [
        ["olga (you)", "member", "Leave"],
        ["ada", "owner", null],
        ["mia", "admin", null],
        [hostile, "guest", null],
      ]);

      await panel(page).locator(".account-remove").click();
      assert.equal(await page.locator(".ask-title").textContent(), "Leave this workspace?");
      await expectReload(page, () => page.locator(".ask-confirm").click());
      const members = await service.request<{ userId: string }[]>("GET", `/api/workspaces/${workspace}/members`, undefined, ada!.token);
      assert.ok(!members.some((m) => m.userId === me.userId));
    },
    OPTIONS,
  );
});

test("joining with a whole invite link, from a device that shares nothing yet", { skip }, async () => {
  const other = await startHost();
  try {
    await start(other);
    const bob = await service.register("bob@example.test");
    const name = `Bob’s ${HOSTILE_TEXTS[3]}`;
    await othersWorkspace(service, bob, "bobs-place", name);
    await invokeOk(other, "sign_in", { args: { server: service.base, email: "nina@example.test", password: PASSWORD, register: true } });
    const invite = await service.request<{ token: string; link: string }>("POST", "/api/workspaces/bobs-place/invites", { email: "nina@example.test", role: "member" }, bob.token);
    secrets.add(invite.token);
    await withPage(
      browser,
      other,
      "account join",
      async (page) => {
        await waitForBoot(page);
        await openAccount(page);
        await panel(page).locator(".account-join").click();
        await toastSaid(page, "Paste the invite link first.");
        await panel(page).locator(".account-invite-link").fill(` ${invite.link}/ `);
        await panel(page).locator(".account-join").click();
        await toastSaid(page, `Joined ${name}.`);
        assert.deepEqual((await other.calls()).filter((c) => c.command === "accept_invite").map((c) => c.args), [{ token: invite.token }]);
        await eventually(async () => (await panel(page).locator(".account-join").count()) === 0 && (await panel(page).locator(".account-sync").count()) === 1, "the linked view");
        await expectNoPayload(page);
      },
      OPTIONS,
    );
    // Nothing of a secret in the log, the error reports or the database.
    for (const h of [host, other]) {
      const places = [h.log(), JSON.stringify(await h.frontendErrors()), ...readdirSync(join(h.home, "data", "Wenlo")).map((f) => readFileSync(join(h.home, "data", "Wenlo", f), "latin1"))];
      for (const secret of secrets) assert.ok(!places.some((p) => p.includes(secret)), "a secret written down");
    }
  } finally {
    await other.stop();
  }
});

async function expectNoPayload(page: Page): Promise<void> {
  const flag = await page.evaluate(() => (window as unknown as Record<string, unknown>).__wenloPwned);
  assert.equal(flag, undefined);
}

