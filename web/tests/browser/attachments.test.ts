// The files section of a task or a project against the test host's real
// commands: adding by drop and paste with the size rule, one upload at a
// time, readers, a section bound to its target, saving, removing, previews
// and names that must be drawn as text. The section is mounted by a harness
// on a stage that forwards pastes to it, as the detail panel does.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { existsSync, mkdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, describe, test } from "node:test";
import type { Browser, Page } from "playwright-core";
import { invokeOk, start, type Start } from "./chrome-seed";
import { expectDrawnAsText, HOSTILE_TEXTS } from "./hostile-texts";
import { countCalls, eventually, launchBrowser, pauseClock, pause, startHost, withHarness, type TestHost } from "./support";

let browser: Browser;
let host: TestHost;
let seed: Start;
const harness = readFileSync(process.env.WENLO_ATTACHMENTS_HARNESS ?? "", "utf8");
const SHOTS = process.env.WENLO_BROWSER_FAILURES ? join(process.env.WENLO_BROWSER_FAILURES, "..", "screens") : "screens";

const MIB = 1024 * 1024;
const BUSY = "Please wait for the current files to finish.";
const TOO_BIG = "Files can be up to 3 MB each.";
// A one-pixel PNG.
const PIXEL = "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==";

before(async () => {
  [browser, host] = await Promise.all([launchBrowser(), startHost()]);
  seed = await start(host);
});
after(async () => {
  await browser?.close();
  await host?.stop();
});

interface Listed {
  id: string;
  name: string;
  size: number;
}

let tasks = 0;
const newTask = async () =>
  (await invokeOk<{ issue: { id: string } }>(host, "create_issue", { args: { workspaceId: seed.workspaceId, teamId: seed.teamId, title: `Files ${++tasks}` } })).issue.id;

const attach = (kind: string, targetId: string, name: string, data = Buffer.from(`contents of ${name}`).toString("base64"), mime = "text/plain") =>
  invokeOk<Listed>(host, "attach_file", { kind, targetId, name, mime, data });

const listed = (kind: string, targetId: string) => invokeOk<Listed[]>(host, "list_attachments", { kind, targetId });

function sql(statement: string): void {
  const run = spawnSync("sqlite3", ["-cmd", ".timeout 5000", join(host.home, "data", "Wenlo", "wenlo.db"), statement], { encoding: "utf8" });
  if (run.status !== 0) throw new Error(`sqlite3: ${run.stderr}`);
}

// The next file dialog of the host answers with this path.
async function answerDialog(path: string): Promise<void> {
  const response = await fetch(`${host.origin}/__test/file-dialog`, {
    method: "POST",
    headers: { cookie: `wenlo_token=${host.token}`, "content-type": "application/json" },
    body: JSON.stringify({ path }),
  });
  assert.ok(response.ok);
}

async function filesPage(name: string, body: (page: Page) => Promise<void>, options = {}): Promise<void> {
  await host.reset();
  await withHarness(browser, host, name, harness, async () => undefined, body, options);
}

const mount = (page: Page, kind: string, targetId: string) =>
  page.evaluate(([k, id]) => (window as unknown as { files: { mount(k: string, id: string): void } }).files.mount(k!, id!), [kind, targetId]);

const names = (page: Page) => page.locator("#files-stage .attachment-name").allTextContents();
const statusText = (page: Page) => page.locator("#files-stage .attachments-status").textContent();
const toasts = (page: Page) => page.evaluate(() => (window as unknown as { files: { toasts: string[] } }).files.toasts.slice());

async function shows(page: Page, expected: string[]): Promise<void> {
  await eventually(async () => JSON.stringify(await names(page)) === JSON.stringify(expected), `the files ${expected.join(", ")}`);
}

async function settled(page: Page): Promise<void> {
  await eventually(async () => !(await page.locator("#files-stage .attachments-add").isDisabled().catch(() => false)), "the upload to end");
  await page.waitForSelector("#files-stage .attachment-row, #files-stage .attachments-empty");
}

interface FileSpec {
  name: string;
  size: number;
  type?: string;
}

// Each group is one drop on the section, all dispatched in one go.
async function drop(page: Page, ...groups: FileSpec[][]): Promise<boolean[]> {
  return page.evaluate((drops) => {
    const section = document.querySelector("#files-stage .attachments")!;
    return drops.map((specs) => {
      const carried = new DataTransfer();
      for (const s of specs) carried.items.add(new File([new Uint8Array(s.size).fill(65)], s.name, { type: s.type ?? "" }));
      section.dispatchEvent(new DragEvent("dragover", { bubbles: true, cancelable: true, dataTransfer: carried }));
      const event = new DragEvent("drop", { bubbles: true, cancelable: true, dataTransfer: carried });
      section.dispatchEvent(event);
      return event.defaultPrevented;
    });
  }, groups);
}

// A paste of files (or of text only) on the element the selector names;
// answers whether the default paste was prevented.
async function paste(page: Page, selector: string, files: FileSpec[], text = ""): Promise<boolean> {
  return page.evaluate(
    ([at, specs, words]) => {
      const carried = new DataTransfer();
      for (const s of specs) carried.items.add(new File([new Uint8Array(s.size).fill(7)], s.name, { type: s.type ?? "" }));
      if (words) carried.setData("text/plain", words);
      const event = new ClipboardEvent("paste", { bubbles: true, cancelable: true, clipboardData: carried });
      document.querySelector(at)!.dispatchEvent(event);
      return event.defaultPrevented;
    },
    [selector, files, text] as const,
  );
}

describe("adding files", () => {
  test("a drop adds what fits, 3 MiB included, and the status names only the refused file", async () => {
    const task = await newTask();
    await filesPage("drop sizes", async (page) => {
      await mount(page, "task", task);
      await page.waitForSelector("#files-stage .attachments-empty");
      assert.equal(await page.locator("#files-stage .attachments-empty").textContent(), "No files yet.");
      await drop(page, [
        { name: "exact.bin", size: 3 * MIB },
        { name: "over.bin", size: 3 * MIB + 1 },
        { name: "small.txt", size: 5, type: "text/plain" },
      ]);
      await shows(page, ["exact.bin", "small.txt"]);
      assert.equal(await statusText(page), `over.bin: ${TOO_BIG}`);
      assert.deepEqual(await page.locator("#files-stage .attachment-meta").allTextContents(), ["3.0 MB · Download", "1 KB · Download"]);
      assert.deepEqual(
        (await listed("task", task)).map((f) => [f.name, f.size]),
        [
          ["exact.bin", 3 * MIB],
          ["small.txt", 5],
        ],
      );
      assert.equal(await page.locator("#files-stage .attachments-add").isDisabled(), false);

      // An empty file is refused by name too; a clean drop counts what went in.
      const cases: [FileSpec[], string][] = [
        [[{ name: "empty.txt", size: 0 }], "empty.txt: This file is empty."],
        [[{ name: "one.txt", size: 3 }], "1 file added."],
        [[{ name: "two.txt", size: 3 }, { name: "three.txt", size: 3 }], "2 files added."],
      ];
      for (const [files, status] of cases) {
        await drop(page, files);
        await eventually(async () => (await statusText(page)) === status, status);
        await settled(page);
      }
      // "Add files" opens the chooser of several files.
      const [chooser] = await Promise.all([page.waitForEvent("filechooser"), page.locator("#files-stage .attachments-add").click()]);
      assert.equal(chooser.isMultiple(), true);
      await chooser.setFiles([{ name: "chosen.txt", mimeType: "text/plain", buffer: Buffer.from("picked") }]);
      await shows(page, ["exact.bin", "small.txt", "one.txt", "two.txt", "three.txt", "chosen.txt"]);
      assert.equal(await statusText(page), "1 file added.");
    });
  });

  test("a paste anywhere in the panel adds its files once; an unnamed picture is named for the time", async () => {
    const task = await newTask();
    await filesPage("paste", async (page) => {
      await mount(page, "task", task);
      await settled(page);
      await pauseClock(page);
      const now = await page.evaluate(() => Date.now());
      // Outside the section: forwarded by the panel.
      assert.equal(await paste(page, "#files-stage", [{ name: "", size: 40, type: "image/png" }]), true);
      await eventually(async () => (await statusText(page)) === "1 file added.", "the pasted picture");
      await settled(page);
      // Inside the section: the panel forwards it too, but it goes in once.
      assert.equal(await paste(page, "#files-stage .attachments-list", [{ name: "inside.txt", size: 9 }]), true);
      await shows(page, [`image-${now}.png`, "inside.txt"]);
      const stored = await listed("task", task);
      assert.deepEqual(
        stored.map((f) => f.name),
        [`image-${now}.png`, "inside.txt"],
      );
      assert.equal(countCalls(await host.calls(), "attach_file"), 2);
      assert.deepEqual(await toasts(page), [], "a paste in the section is not taken for a second upload");
      // Text alone is left to the page.
      assert.equal(await paste(page, "#files-stage", [], "just words"), false);
    });
  });

  test("a second drop while the first is going in is turned away", async () => {
    const task = await newTask();
    await filesPage("busy", async (page) => {
      await mount(page, "task", task);
      await settled(page);
      await drop(page, [{ name: "first.txt", size: 10 }], [{ name: "second.txt", size: 10 }]);
      await eventually(async () => (await statusText(page)) === "1 file added.", "the first drop");
      await settled(page);
      assert.deepEqual(await toasts(page), [BUSY]);
      await shows(page, ["first.txt"]);
      assert.deepEqual(
        (await listed("task", task)).map((f) => f.name),
        ["first.txt"],
      );
    });
  });
});

describe("readers and targets", () => {
  test("a guest sees and downloads files but cannot add or remove them", async () => {
    const task = await newTask();
    await attach("task", task, "shared.txt");
    await filesPage("guest", async (page) => {
      await page.evaluate(() => (window as unknown as { files: { store: { patch(c: object): void } } }).files.store.patch({ currentUserRole: "guest" }));
      await mount(page, "task", task);
      await shows(page, ["shared.txt"]);
      assert.equal(await page.locator("#files-stage .attachments-hint").textContent(), "Files shared with this project or task.");
      assert.equal(await page.locator("#files-stage .attachments-add, #files-stage .attachment-remove, #files-stage input[type=file]").count(), 0);
      assert.equal(await page.locator("#files-stage .attachment-open").getAttribute("title"), "Download shared.txt");
      assert.deepEqual(await drop(page, [{ name: "nope.txt", size: 4 }]), [false]);
      assert.equal(await paste(page, "#files-stage", [{ name: "nope.png", size: 4, type: "image/png" }]), false);
      await pause(300);
      assert.equal(countCalls(await host.calls(), "attach_file"), 0);
      assert.equal(await page.locator("#files-stage .attachments.is-drop-target").count(), 0);
      await shows(page, ["shared.txt"]);
    });
  });

  test("opening another target while the first list is slow never shows the first one's files", async () => {
    const [first, second] = [await newTask(), await newTask()];
    await attach("task", first, "first-only.txt");
    await attach("task", second, "second-only.txt");
    await filesPage("switch", async (page) => {
      await host.delayNext("list_attachments", 1200);
      await mount(page, "task", first);
      await mount(page, "task", second);
      await shows(page, ["second-only.txt"]);
      const until = Date.now() + 1800;
      while (Date.now() < until) {
        assert.equal(await page.evaluate(() => document.body.textContent?.includes("first-only.txt")), false);
        await pause(100);
      }
      assert.equal(countCalls(await host.calls(), "list_attachments"), 2, "the slow list did answer");
      await shows(page, ["second-only.txt"]);
    });
  });

  test("an empty list and a list that cannot be loaded", async () => {
    const task = await newTask();
    await filesPage("load failure", async (page) => {
      await host.failNext("list_attachments", { code: "internal", message: "The disk is gone." });
      await mount(page, "task", task);
      await eventually(async () => (await statusText(page)) === "Could not load files. The disk is gone.", "the load failure");
      assert.equal(await page.locator("#files-stage .attachment-row").count(), 0);
    });
  });
});

describe("each file", () => {
  test("saving offers only the file name and writes the chosen file; failures toast", async () => {
    const task = await newTask();
    const file = await attach("task", task, "report.pdf", Buffer.from("Hello").toString("base64"), "application/pdf");
    // The store keeps only file names; an older or foreign row may hold folders.
    sql(`UPDATE attachments SET name = 'docs/2026\\old\\report.pdf' WHERE id = '${file.id}';`);
    await filesPage("save", async (page) => {
      await mount(page, "task", task);
      await shows(page, ["docs/2026\\old\\report.pdf"]);
      const target = join(host.home, "saved.pdf");
      await answerDialog(target);
      await page.locator("#files-stage .attachment-open").click();
      await eventually(async () => existsSync(target), "the saved file");
      assert.equal(readFileSync(target, "utf8"), "Hello");
      const saves = (await host.calls()).filter((c) => c.command === "save_attachment");
      assert.deepEqual(saves.map((c) => c.args), [{ id: file.id, name: "report.pdf" }]);

      const failures: [unknown, string][] = [
        [{ code: "internal", message: "No space left on device (os error 28)" }, "No space left on device (os error 28)"],
        [{ code: "internal", message: "" }, "This file could not be downloaded."],
        [{ code: "not-found", message: "file not found" }, "file not found"],
      ];
      for (const [error, shown] of failures) {
        await host.failNext("save_attachment", error);
        await page.locator("#files-stage .attachment-open").click();
        await eventually(async () => (await toasts(page)).at(-1) === shown, shown);
      }
      // A cancelled dialog is no failure.
      const before = (await toasts(page)).length;
      await page.locator("#files-stage .attachment-open").click();
      await eventually(async () => countCalls(await host.calls(), "save_attachment") === 5, "the cancelled save");
      await pause(200);
      assert.equal((await toasts(page)).length, before);
    });
  });

  test("removing asks first, removes on yes and gives the button back on failure", async () => {
    const task = await newTask();
    await attach("task", task, "keep.txt");
    await attach("task", task, "drop.txt");
    await filesPage("remove", async (page) => {
      await mount(page, "task", task);
      await shows(page, ["keep.txt", "drop.txt"]);
      const button = page.locator("#files-stage .attachment-remove[aria-label='Remove drop.txt']");
      await button.click();
      await page.waitForSelector(".ask");
      assert.equal(await page.locator(".ask-title").textContent(), "Remove drop.txt?");
      assert.equal(await page.locator(".ask-text").textContent(), "This removes the shared attachment from this project or task.");
      assert.equal(await page.locator(".ask-confirm").textContent(), "Remove file");
      await page.locator(".ask-cancel").click();
      await pause(200);
      assert.equal(countCalls(await host.calls(), "remove_attachment"), 0);

      await host.failNext("remove_attachment", { code: "not-found", message: "file not found" });
      await button.click();
      await page.locator(".ask-confirm").click();
      await eventually(async () => (await toasts(page)).at(-1) === "file not found", "the failure toast");
      assert.equal(await button.isDisabled(), false);

      await button.click();
      await page.locator(".ask-confirm").click();
      await shows(page, ["keep.txt"]);
      assert.deepEqual(
        (await listed("task", task)).map((f) => f.name),
        ["keep.txt"],
      );
    });
  });

  test("pictures show as thumbnails, other files by their extension", async () => {
    const task = await newTask();
    await attach("task", task, "pixel.png", PIXEL, "image/png");
    await attach("task", task, "Quarterly report.pdf", Buffer.from("%PDF").toString("base64"), "application/pdf");
    await attach("task", task, "Makefile");
    await filesPage("previews", async (page) => {
      const expected = ["pixel.png", "Quarterly report.pdf", "Makefile"];
      // A picture that cannot be fetched keeps its extension.
      await host.failNext("attachment_data", { code: "internal", message: "later" });
      await mount(page, "task", task);
      await shows(page, expected);
      await eventually(async () => countCalls(await host.calls(), "attachment_data") === 1, "the picture's fetch");
      await pause(200);
      assert.deepEqual(await page.locator("#files-stage .attachment-preview").allTextContents(), ["PNG", "PDF", ""]);
      assert.equal(await page.locator("#files-stage img").count(), 0);

      await mount(page, "task", task);
      const picture = page.locator("#files-stage .attachment-row").nth(0).locator("img.attachment-picture");
      await picture.waitFor();
      assert.equal(await picture.getAttribute("src"), `data:image/png;base64,${PIXEL}`);
      await eventually(() => picture.evaluate((img: HTMLImageElement) => img.complete && img.naturalWidth === 1), "the picture to load");
      assert.deepEqual((await page.locator("#files-stage .attachment-preview").allTextContents()).slice(1), ["PDF", ""]);
      assert.equal(countCalls(await host.calls(), "attachment_data"), 2, "only pictures are fetched");
    });
  });

  test("hostile file names of a project are drawn as text", async () => {
    const project = await invokeOk<{ id: string }>(host, "create_project", { workspaceId: seed.workspaceId, name: "Files of a project" });
    for (const text of HOSTILE_TEXTS) await attach("project", project.id, text);
    const stored = await listed("project", project.id);
    await filesPage("hostile names", async (page) => {
      await mount(page, "project", project.id);
      await shows(
        page,
        stored.map((f) => f.name),
      );
      for (const [i, file] of stored.entries()) {
        const row = page.locator("#files-stage .attachment-row").nth(i);
        await expectDrawnAsText(page, row.locator(".attachment-name"), file.name);
        assert.equal(await row.locator(".attachment-open").getAttribute("title"), `Download ${file.name}`);
        assert.equal(await row.locator(".attachment-remove").getAttribute("aria-label"), `Remove ${file.name}`);
      }
    });
  });
});

describe("the look", () => {
  test("a few files in the light and the dark theme", async () => {
    const task = await newTask();
    await attach("task", task, "Design review notes.pdf", Buffer.alloc(180 * 1024, 1).toString("base64"), "application/pdf");
    await attach("task", task, "budget-2026.xlsx", Buffer.alloc(1300 * 1024, 1).toString("base64"));
    await filesPage("look", async (page) => {
      // A picture worth a thumbnail, drawn by the page itself.
      const picture = await page.evaluate(() => {
        const canvas = Object.assign(document.createElement("canvas"), { width: 80, height: 80 });
        const g = canvas.getContext("2d")!;
        const fill = g.createLinearGradient(0, 0, 80, 80);
        fill.addColorStop(0, "#7aa2ff");
        fill.addColorStop(1, "#f2c94c");
        g.fillStyle = fill;
        g.fillRect(0, 0, 80, 80);
        return canvas.toDataURL("image/png").split(",")[1]!;
      });
      await attach("task", task, "screenshot.png", picture, "image/png");
      await mount(page, "task", task);
      await shows(page, ["Design review notes.pdf", "budget-2026.xlsx", "screenshot.png"]);
      await page.locator("#files-stage img.attachment-picture").waitFor();
      mkdirSync(SHOTS, { recursive: true });
      for (const theme of ["light", "dark"]) {
        await page.evaluate((dark) => document.body.classList.toggle("theme-dark", dark), theme === "dark");
        await page.locator("#files-stage .attachment-row").nth(1).hover();
        await page.locator("#files-stage").screenshot({ path: join(SHOTS, `files-${theme}.png`) });
      }
      await page.evaluate(() => document.querySelector("#files-stage .attachments")!.classList.add("is-drop-target"));
      await page.locator("#files-stage").screenshot({ path: join(SHOTS, "files-drop.png") });
    });
  });
});
