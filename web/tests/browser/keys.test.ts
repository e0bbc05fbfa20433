// The main window's keys in a real page: the guard for text fields, the
// shortcuts standing back while a dialog or panel is open, the order in which
// Escape closes things, and the right mouse button with the card menu.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import type { Browser } from "playwright-core";
import { keysPage as openKeysPage, kit, ran, settle, visible, type SetUp } from "./keys-support";
import { countCalls, eventually, launchBrowser, startHost, waitForBoot, withPage, type TestHost } from "./support";

let browser: Browser;
let host: TestHost;

const keysPage = (name: string, body: Parameters<typeof openKeysPage>[3], setUp: SetUp = {}) => openKeysPage(browser, host, name, body, setUp);

before(async () => {
  [browser, host] = await Promise.all([launchBrowser(), startHost()]);
});
after(async () => {
  await browser?.close();
  await host?.stop();
});

describe("keys", () => {
  test("a single key is text in a field and a shortcut on the board", async () => {
    await keysPage(
      "c in the search box and on the board",
      async (page) => {
        await page.locator(".keys-search").click();
        await page.keyboard.press("c");
        assert.equal(await page.locator(".keys-search").inputValue(), "c");
        assert.deepEqual(await ran(page), []);

        await page.locator(".board").click({ position: { x: 5, y: 5 } });
        await page.keyboard.press("Control+c");
        assert.deepEqual(await ran(page), [], "Ctrl+C never files anything");
        await page.keyboard.press("c");
        await settle(page);
        assert.deepEqual(await ran(page), ["createIssue"]);
        assert.equal(await page.locator(".ask .ask-title").textContent(), "New task");

        // The question's own field takes the next "c" as text.
        await page.keyboard.press("c");
        assert.equal(await page.locator(".ask input").inputValue(), "c");
        assert.deepEqual(await ran(page), ["createIssue"]);
      },
      { searchBox: true },
    );
  });

  test("with a question dialog open no shortcut runs", async () => {
    await keysPage("keys under a question", async (page) => {
      await kit(page, `askConfirm("Delete ENG-4?", { confirm: "Delete it", danger: true })`);
      await settle(page);
      for (const key of ["c", "b", "l", "t", "/", "?", "Control+k"]) await page.keyboard.press(key);
      await settle(page);
      assert.deepEqual(await ran(page), []);
      assert.deepEqual(await visible(page), [".ask"]);
      assert.equal(await page.locator(".ask .ask-title").textContent(), "Delete ENG-4?");
    });
  });

  test("Ctrl+K and ? toggle the palette and the sheet; keys under them stay still", async () => {
    await keysPage("toggles", async (page) => {
      const steps: [string, string[]][] = [
        ["Control+k", [".palette"]],
        ["Control+k", []],
        ["Shift+?", [".shortcuts-sheet"]],
        ["b", [".shortcuts-sheet"]],
        ["Shift+?", []],
        ["Meta+k", [".palette"]],
        ["Escape", []],
      ];
      for (const [key, open] of steps) {
        await page.keyboard.press(key);
        await settle(page);
        assert.deepEqual(await visible(page), open, `after ${key}`);
      }
      assert.deepEqual(await ran(page), []);
      assert.equal(await page.locator(".palette, .palette-scrim, .shortcuts-sheet, .shortcuts-scrim").count(), 0, "closed overlays are removed");
    });
  });

  test("Escape closes only the top layer", async () => {
    await keysPage("escape order", async (page) => {
      await page.keyboard.press("Control+k");
      await kit(page, `askText("Name the view")`);
      await settle(page);
      assert.deepEqual(await visible(page), [".ask", ".palette"]);
      await page.keyboard.press("Escape");
      await settle(page);
      assert.deepEqual(await visible(page), [".palette"]);
      await page.keyboard.press("Escape");
      await settle(page);
      assert.deepEqual(await visible(page), []);

      await page.locator(".board .card").first().click({ button: "right" });
      await page.keyboard.press("Shift+?");
      await settle(page);
      assert.deepEqual(await visible(page), [".card-menu"], "the menu is a layer too");
      await page.keyboard.press("Escape");
      await settle(page);
      assert.deepEqual(await visible(page), []);
      assert.deepEqual(await ran(page), []);
    });
  });
});

test("the window itself answers the palette key, the sheet and the card menu", async () => {
  await withPage(browser, host, "keys of the window", async (page) => {
    await waitForBoot(page);
    await page.keyboard.press("Control+k");
    await page.locator(".palette-input").fill("jump anywhere");
    assert.deepEqual(await page.locator(".palette-item-label").allTextContents(), [`PRD-2  Press Ctrl+K to jump anywhere`]);
    await page.keyboard.press("Escape");
    await page.keyboard.press("Shift+?");
    await settle(page);
    assert.deepEqual(await visible(page), [".shortcuts-sheet"]);
    await page.keyboard.press("Escape");
    await page.locator(".board .card").first().click({ button: "right" });
    assert.deepEqual(await visible(page), [".card-menu"]);
  });
});

describe("the right mouse button", () => {
  test("the web view's menu only in editable fields; the card menu on a card, inside the window", async () => {
    await keysPage("context menus", async (page) => {
      await page.evaluate(() => {
        const top = document.querySelector(".topbar")!;
        for (const [name, readOnly] of [["editable", false], ["read-only", true]] as const) {
          const field = document.createElement("input");
          field.className = `probe-${name}`;
          field.readOnly = readOnly;
          top.append(field);
        }
        const seen: boolean[] = [];
        Object.assign(window, { menuRefused: seen });
        window.addEventListener("contextmenu", (e) => seen.push(e.defaultPrevented));
      });
      const refused = () => page.evaluate(() => (window as unknown as { menuRefused: boolean[] }).menuRefused.at(-1));
      const cases: [string, boolean][] = [
        [".probe-editable", false],
        [".probe-read-only", true],
        [".topbar", true],
      ];
      for (const [where, expected] of cases) {
        await page.locator(where).first().click({ button: "right", position: { x: 4, y: 4 } });
        assert.equal(await refused(), expected, where);
        assert.equal(await page.locator(".card-menu").count(), 0, where);
      }

      const card = page.locator(".board .card").first();
      const box = (await card.boundingBox())!;
      await card.click({ button: "right", position: { x: 10, y: 10 } });
      const menu = page.locator(".card-menu");
      assert.equal(await menu.getAttribute("aria-label"), "Task actions");
      const placed = (await menu.boundingBox())!;
      // The pointer's position is whole pixels; the card's need not be.
      assert.ok(Math.abs(placed.x - (box.x + 10)) <= 1 && Math.abs(placed.y - (box.y + 10)) <= 1, JSON.stringify({ placed, box }));
      assert.equal(await page.evaluate(() => document.activeElement?.textContent), "Open");

      // At the window's bottom-right corner the menu is pulled back inside.
      await page.evaluate(() =>
        document
          .querySelector(".board .card")!
          .dispatchEvent(new MouseEvent("contextmenu", { bubbles: true, cancelable: true, clientX: 1278, clientY: 798 })),
      );
      await settle(page);
      const corner = (await page.locator(".card-menu:not(.is-closing)").boundingBox())!;
      assert.ok(corner.x + corner.width <= 1280 - 8 && corner.y + corner.height <= 800 - 8, JSON.stringify(corner));
      assert.equal(await page.locator(".card-menu").count(), 1, "a second menu replaces the first");
    });
  });

  const roles: [string, boolean][] = [
    ["owner", true],
    ["guest", false],
  ];
  for (const [role, offered] of roles) {
    test(`the card menu offers Delete to ${role === "owner" ? "an owner" : "a guest"} as the detail panel would`, async () => {
      await keysPage(
        `card menu for ${role}`,
        async (page) => {
          await page.locator(".board .card").first().click({ button: "right" });
          const labels = await page.locator(".card-menu .menu-item-label").allTextContents();
          assert.deepEqual(labels, ["Open", "Copy reference", "Archive", ...(offered ? ["Delete"] : [])]);
        },
        { role },
      );
    });
  }

  test("archive, open and delete from the card menu", async () => {
    await keysPage("card menu actions", async (page) => {
      const first = page.locator(".board .card").first();
      const id = await first.getAttribute("data-issue-id");
      const ref = (await first.locator(".card-ref").textContent())!;
      const pick = async (action: string) => {
        await page.locator(`.board .card[data-issue-id="${id}"]`).click({ button: "right" });
        await page.locator(`.card-menu [data-action="${action}"]`).click();
        await settle(page);
      };

      await pick("open");
      assert.deepEqual(await ran(page), [`openIssue ${id}`]);

      await pick("archive");
      await eventually(async () => (await page.locator(".toast").textContent()) === `${ref} archived.`, "the archive toast");
      const calls = await host.calls();
      assert.deepEqual(calls.filter((c) => c.command === "update_issue").at(-1)?.args, { args: { id, archived: true } });
      // An archived task leaves the view: the view runs again.
      const archivedAt = calls.findLastIndex((c) => c.command === "update_issue");
      await eventually(async () => (await host.calls()).slice(archivedAt).some((c) => c.command === "run_view"), "the view run again");

      await pick("delete");
      assert.equal(await page.locator(".ask .ask-title").textContent(), `Delete ${ref}?`);
      await page.locator(".ask-confirm").click();
      await eventually(async () => (await page.locator(".toast").textContent()) === `${ref} deleted.`, "the delete toast");
      const after = await host.calls();
      assert.equal(countCalls(after, "delete_issue"), 1);
      // A deleted task leaves the cache and its card goes: nothing to ask again.
      assert.equal(countCalls(after.slice(after.findIndex((c) => c.command === "delete_issue")), "run_view"), 0);
      assert.equal((await host.invoke("issue_detail", { id })).ok, false, "the task is gone");
    });
  });
});
