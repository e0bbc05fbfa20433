// The toolkit's rules in a real page: question dialogs, the toast, one-shot
// animations and the element builder. The toolkit is put on the page's
// window by a harness, so these pages run without the policy.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import { after, before, describe, test } from "node:test";
import type { Browser, Page } from "playwright-core";
import { HOSTILE_TEXTS } from "./hostile-texts";
import { launchBrowser, startHost, withHarness, type TestHost } from "./support";

let browser: Browser;
let host: TestHost;
const harness = readFileSync(process.env.WENLO_TOOLKIT_HARNESS ?? "", "utf8");
const SHOTS = process.env.WENLO_BROWSER_FAILURES ? join(process.env.WENLO_BROWSER_FAILURES, "..", "screens") : "screens";

before(async () => {
  [browser, host] = await Promise.all([launchBrowser(), startHost()]);
});
after(async () => {
  await browser?.close();
  await host?.stop();
});

// Answers of questions asked in the page land in window.answers. The
// toolkit needs no booted app: the page's own script never runs.
async function kitPage(name: string, body: (page: Page) => Promise<void>, options = {}) {
  const prepare = (page: Page) => page.evaluate(() => ((window as unknown as { answers: unknown[] }).answers = []));
  await withHarness(browser, host, name, harness, prepare, body, { app: false, ...options });
}

const ask = (page: Page, script: string) =>
  page.evaluate(`void window.kit.${script}.then((a) => window.answers.push(a === undefined ? "undefined" : a))`);
const answers = (page: Page) => page.evaluate(() => (window as unknown as { answers: unknown[] }).answers);
const settle = (page: Page) => page.clock.runFor(300);

describe("question dialogs", () => {
  test("a second question answers the first with null; Enter answers with the trimmed text", async () => {
    await kitPage("two questions", async (page) => {
      await ask(page, `askText("Rename the team", { value: "Core" })`);
      await ask(page, `askText("Name the view", { label: "View", placeholder: "My view" })`);
      await settle(page);
      assert.deepEqual(await answers(page), [null]);
      assert.equal(await page.locator(".ask").count(), 1);
      assert.equal(await page.locator(".ask .field-label").textContent(), "View");
      await page.locator(".ask input").fill("  Open bugs  ");
      mkdirSync(SHOTS, { recursive: true });
      await page.screenshot({ path: join(SHOTS, "dialog.png") });
      await page.keyboard.press("Enter");
      await settle(page);
      assert.deepEqual(await answers(page), [null, "Open bugs"]);
      assert.equal(await page.locator(".ask, .ask-scrim").count(), 0);
    });
  });

  test("empty text is a cancel, and every way out of a question is a cancel", async () => {
    await kitPage("ways out", async (page) => {
      const ways: [string, () => Promise<void>][] = [
        ["empty text", async () => page.locator(".ask-confirm").click()],
        ["Cancel", async () => page.locator(".ask-cancel").click()],
        ["the close button", async () => page.locator(".ask-close").click()],
        ["the scrim", async () => page.locator(".ask-scrim").click({ position: { x: 5, y: 5 } })],
        ["Escape", async () => page.keyboard.press("Escape")],
      ];
      for (const [, leave] of ways) {
        await ask(page, `askText("Name", { value: "   " })`);
        await settle(page);
        await leave();
        await settle(page);
      }
      assert.deepEqual(await answers(page), [null, null, null, null, null]);
    });
  });

  test("a half-filled form is a cancel; a derived field follows until the user types in it", async () => {
    await kitPage("forms", async (page) => {
      const fields = `[{ name: "name", label: "Team name" }, { name: "key", label: "Key", hint: "2 to 6 letters", derive: (t) => t.replace(/[^a-z]/gi, "").slice(0, 3).toUpperCase() }]`;
      await ask(page, `askForm("New team", ${fields})`);
      await settle(page);
      const [name, key] = [page.locator(".ask input").nth(0), page.locator(".ask input").nth(1)];
      await name.pressSequentially("Design");
      assert.equal(await key.inputValue(), "DES");
      await key.fill("");
      await page.locator(".ask-confirm").click();
      await settle(page);

      await ask(page, `askForm("New team", ${fields}, { confirm: "Create" })`);
      await settle(page);
      await name.pressSequentially("Platform");
      assert.equal(await key.inputValue(), "PLA");
      await key.fill("PLT");
      await name.press("End");
      await name.pressSequentially(" team");
      assert.equal(await key.inputValue(), "PLT");
      assert.equal(await page.locator(".ask-confirm").textContent(), "Create");
      await name.press("Enter");
      await settle(page);
      assert.deepEqual(await answers(page), [null, { name: "Platform team", key: "PLT" }]);
    });
  });

  test("confirm answers true only from its button, styled dangerous when asked", async () => {
    await kitPage("confirm", async (page) => {
      await ask(page, `askConfirm("Delete the team?", { body: "Its tasks go too.", confirm: "Delete", danger: true })`);
      await settle(page);
      assert.equal(await page.locator(".ask-text").textContent(), "Its tasks go too.");
      assert.equal(await page.locator(".ask-confirm.is-danger").textContent(), "Delete");
      mkdirSync(SHOTS, { recursive: true });
      await page.screenshot({ path: join(SHOTS, "confirm.png") });
      await page.locator(".ask-confirm").click();
      await ask(page, `askConfirm("Archive?")`);
      await settle(page);
      assert.equal(await page.locator(".ask-confirm:not(.is-danger)").textContent(), "Do it");
      await page.keyboard.press("Escape");
      await settle(page);
      assert.deepEqual(await answers(page), [true, false]);
    });
  });

  test("a choice answers the option; removing one asks again without it", async () => {
    await kitPage("choice", async (page) => {
      await page.evaluate(() => ((window as unknown as { removed: string[] }).removed = []));
      await ask(
        page,
        `askChoice("Pick a template", [{ name: "Bug", hint: "Something broke" }, { name: "Idea" }, { name: "Chore" }],
          { onRemove: async (o) => { window.removed.push(o.name); }, removeLabel: "Delete" })`,
      );
      await settle(page);
      assert.equal(await page.locator(".choice-remove").first().getAttribute("aria-label"), "Delete Bug");
      await page.locator(".choice-remove").nth(1).click();
      await settle(page);
      assert.deepEqual(await page.locator(".choice-name").allTextContents(), ["Bug", "Chore"]);
      await page.locator(".choice", { hasText: "Chore" }).click();
      await settle(page);
      const [answer] = (await answers(page)) as { name: string }[];
      assert.equal(answer!.name, "Chore");
      assert.deepEqual(await page.evaluate(() => (window as unknown as { removed: string[] }).removed), ["Idea"]);
      await ask(page, `askChoice("Pick", [])`);
      await settle(page);
      assert.equal(await page.locator(".ask-text.is-empty").textContent(), "Nothing to choose from.");
    });
  });

  test("Escape closes only the dialog and focus goes back to the field being typed in", async () => {
    await kitPage("escape", async (page) => {
      await page.evaluate(() => {
        const input = document.createElement("input");
        input.id = "behind";
        document.body.append(input);
        input.focus();
        (window as unknown as { panelClosed: number }).panelClosed = 0;
        document.addEventListener("keydown", (e) => {
          if (e.key === "Escape") (window as unknown as { panelClosed: number }).panelClosed += 1;
        });
      });
      await ask(page, `askText("Quick question")`);
      await settle(page);
      await page.keyboard.press("Escape");
      await settle(page);
      assert.equal(await page.evaluate(() => (window as unknown as { panelClosed: number }).panelClosed), 0);
      assert.equal(await page.evaluate(() => document.activeElement?.id), "behind");
      await page.keyboard.press("Escape");
      assert.equal(await page.evaluate(() => (window as unknown as { panelClosed: number }).panelClosed), 1);
    });
  });

  test("hostile titles, labels, bodies and options are text", async () => {
    await kitPage("hostile dialogs", async (page) => {
      for (const text of HOSTILE_TEXTS) {
        const quoted = JSON.stringify(text);
        await ask(page, `askChoice(${quoted}, [{ name: ${quoted}, hint: ${quoted} }])`);
        await settle(page);
        assert.equal(await page.locator(".ask-title").textContent(), text);
        assert.equal(await page.locator(".choice-name").textContent(), text);
        assert.equal(await page.locator(".ask img, .ask script, .ask iframe, .ask a").count(), 0);
        await page.keyboard.press("Escape");
        await settle(page);
      }
      assert.equal(await page.evaluate(() => (window as unknown as Record<string, unknown>).__wenloPwned), undefined);
    });
  });
});

test("a second toast shows at once and stays for its whole time", async () => {
  await kitPage("toasts", async (page) => {
    const toast = page.locator(".toast");
    const visible = () => toast.evaluate((t) => t.classList.contains("is-visible"));
    await page.evaluate(() => (window as unknown as { kit: { toast(m: string): void } }).kit.toast("Saved."));
    await page.clock.runFor(1000);
    await page.evaluate(() => (window as unknown as { kit: { toast(m: string): void } }).kit.toast("Moved to Done."));
    assert.equal(await toast.textContent(), "Moved to Done.");
    assert.equal(await page.locator(".toast").count(), 1);
    // The first toast would have gone 1400 ms after the second came; the
    // second stays its own 2400 ms.
    await page.clock.runFor(2000);
    assert.equal(await visible(), true);
    await page.clock.runFor(450);
    assert.equal(await visible(), false);
    assert.equal(await toast.getAttribute("role"), "status");
    assert.equal(await toast.getAttribute("aria-live"), "polite");
  });
});

test("play restarts an animation called again within its time", async () => {
  await kitPage("play", async (page) => {
    await page.evaluate(() => {
      const card = document.createElement("div");
      card.id = "card";
      document.body.append(card);
      const kit = (window as unknown as { kit: { pulse(e: Element): void } }).kit;
      kit.pulse(card);
    });
    const has = () => page.locator("#card").evaluate((c) => c.classList.contains("is-pulsing"));
    await page.clock.runFor(500);
    await page.evaluate(() => (window as unknown as { kit: { pulse(e: Element): void } }).kit.pulse(document.getElementById("card")!));
    await page.clock.runFor(500);
    assert.equal(await has(), true, "the second call's full time runs from the second call");
    await page.clock.runFor(330);
    assert.equal(await has(), false);
  });
});

test("el: data keys in kebab case, true as an empty attribute, null left out, children as text", async () => {
  await kitPage("el", async (page) => {
    const html = await page.evaluate(() => {
      const kit = (window as unknown as { kit: { el: (...a: unknown[]) => HTMLElement } }).kit;
      return kit.el("span", { dataIssueId: "i1", hidden: true, title: null, role: "note", class: "chip" }, "<b>x</b>", 3, null, false, ["a", ["b"]]).outerHTML;
    });
    assert.equal(html, '<span data-issue-id="i1" hidden="" role="note" class="chip">&lt;b&gt;x&lt;/b&gt;3ab</span>');
  });
});

describe("markdown", () => {
  test("a README's markup, in and out of fences, is drawn as text and nothing in it runs or loads", async () => {
    await kitPage(
      "markdown",
      async (page) => {
        const source = [
          "# Setup <b>now</b>",
          "",
          ...HOSTILE_TEXTS.slice(0, 3),
          "",
          "```html",
          HOSTILE_TEXTS[1]!,
          "```",
          "",
          "See [docs](https://example.test/docs), [setup](docs/setup.md), [bad](javascript:alert) and ![logo](https://example.test/logo.png).",
        ].join("\n");
        const drawn = await page.evaluate((text) => {
          const host = document.createElement("article");
          host.append((window as unknown as { kit: { markdown: { render(s: string): Node } } }).kit.markdown.render(text));
          document.body.append(host);
          return {
            heading: host.querySelector("h1")?.textContent,
            code: host.querySelector("pre code")?.textContent,
            language: host.querySelector("pre code")?.getAttribute("data-language"),
            made: host.querySelectorAll("img, script, iframe, svg, b").length,
            links: [...host.querySelectorAll("a")].map((a) => [a.textContent, a.getAttribute("href"), a.rel, a.target]),
            last: host.lastElementChild?.textContent,
          };
        }, source);
        assert.deepEqual(drawn, {
          heading: "Setup <b>now</b>",
          code: HOSTILE_TEXTS[1],
          language: "html",
          made: 0,
          links: [
            ["docs", "https://example.test/docs", "noopener noreferrer", "_blank"],
            ["logo (image)", "https://example.test/logo.png", "noopener noreferrer", "_blank"],
          ],
          last: "See docs, setup, bad and logo (image).",
        });
        await settle(page);
        // The page runs without the policy here: a payload made into markup would run.
        assert.equal(await page.evaluate(() => (window as unknown as Record<string, unknown>).__wenloPwned), undefined);
      },
    );
  });
});

describe("markdown, long", () => {
  test("a README too long to draw at once arrives whole, in order, where it was put", async () => {
    await kitPage("long markdown", async (page) => {
      const source = Array.from({ length: 3000 }, (_, i) => `Paragraph ${i} with *emphasis* and \`code\``).join("\n\n");
      await page.evaluate((text) => {
        const render = (window as unknown as { kit: { markdown: { render(s: string): Node } } }).kit.markdown.render;
        const kept = document.createElement("article");
        kept.id = "kept";
        kept.append(render(text), Object.assign(document.createElement("footer"), { textContent: "end" }));
        document.body.append(kept);
      }, source);
      await settle(page);
      const drawn = await page.evaluate(() => {
        const kept = document.getElementById("kept")!;
        const paragraphs = [...kept.querySelectorAll("p")];
        return {
          count: paragraphs.length,
          inOrder: paragraphs.every((p, i) => p.textContent === `Paragraph ${i} with emphasis and code`),
          children: kept.childNodes.length,
          last: kept.lastElementChild?.tagName,
          inline: kept.querySelectorAll("p > em + code").length,
        };
      });
      assert.deepEqual(drawn, { count: 3000, inOrder: true, children: 3001, last: "FOOTER", inline: 3000 });
    });
  });
});

describe("side panels", () => {
  test("a panel is a layer: Escape closes a question over it first, then the panel, and the focus comes back", async () => {
    await kitPage("side panel", async (page) => {
      await page.evaluate(() => {
        const opener = document.createElement("button");
        opener.id = "opener";
        document.body.append(opener);
        opener.focus();
        const kit = (window as unknown as { kit: { openPanel(o: unknown): unknown } }).kit;
        kit.openPanel({ title: "Updates", body: "Nothing new", onClose: () => (window as unknown as { answers: unknown[] }).answers.push("closed") });
      });
      await settle(page);
      assert.equal(await page.locator(".side-panel .panel-title").textContent(), "Updates");
      await ask(page, `askConfirm("Mark all as read?")`);
      await settle(page);
      await page.keyboard.press("Escape");
      await settle(page);
      assert.deepEqual(await answers(page), [false]);
      assert.equal(await page.locator(".side-panel:not(.is-closing)").count(), 1);
      await page.keyboard.press("Escape");
      await settle(page);
      assert.deepEqual(await answers(page), [false, "closed"]);
      assert.equal(await page.locator(".side-panel").count(), 0);
      assert.equal(await page.evaluate(() => document.activeElement?.id), "opener");
    });
  });
});
