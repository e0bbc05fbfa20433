// The layouts beside the board: the tabs reach them, and each draws the
// active view's tasks its own way (list, table, timeline, calendar, graph,
// insights, readme).
import assert from "node:assert/strict";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, test } from "node:test";
import type { Browser, Page } from "playwright-core";
import { addProject, addTask, addTeam, invokeOk, showTeam, start, type Start } from "./chrome-seed";
import { FLAG, HOSTILE_TEXTS, WATCH_VIOLATIONS, expectDrawnAsText, expectNoPayloadRan } from "./hostile-texts";
import { countCalls, eventually, eventuallyOn, launchBrowser, pause, pauseClock, startHost, waitForBoot, withPage, type PageOptions, type TestHost } from "./support";

let browser: Browser;
let host: TestHost;
let seed: Start;
let teams = 0;

before(async () => {
  [browser, host] = await Promise.all([launchBrowser(), startHost()]);
  seed = await start(host);
});
after(async () => {
  await browser?.close();
  await host?.stop();
});

type Call = { command: string; args: Record<string, unknown> };
const callsOf = async (command: string): Promise<Call[]> => (await host.calls()).filter((c) => c.command === command);

// A team of its own for each test, so that tasks of one never show in another.
async function team(): Promise<{ id: string; name: string }> {
  teams++;
  const made = await addTeam(host, seed, `Layouts ${teams}`, `LY${teams}`);
  return { id: made.id, name: made.name };
}

async function task(teamId: string, title: string, fields: Record<string, unknown> = {}, extra: Record<string, unknown> = {}): Promise<string> {
  const { id } = await addTask(host, seed, title, extra, teamId);
  if (Object.keys(fields).length > 0) await invokeOk(host, "update_issue", { args: { id, ...fields } });
  return id;
}

async function openLayout(page: Page, teamName: string, layout: string): Promise<void> {
  await waitForBoot(page);
  await showTeam(page, teamName);
  await page.locator(".layout-tab", { hasText: layout }).click();
  await page.waitForFunction((name) => document.querySelector(".layout-tab[aria-selected='true']")?.textContent?.includes(name), layout);
}

const toastText = (page: Page) => page.evaluate(() => document.querySelector(".toast")?.textContent ?? "");

test("every tab draws its own layout; graph, insights and readme ask run_view for a task layout", async () => {
  const t = await team();
  const a = await task(t.id, "Alpha");
  const b = await task(t.id, "Beta");
  await invokeOk(host, "link_issues", { from: a, to: b, kind: "blocks" });
  const project = await addProject(host, seed, "Layout project");
  await invokeOk(host, "set_issue_project", { issueId: a, projectId: project.id });
  await withPage(browser, host, "layout tabs", async (page) => {
    await waitForBoot(page);
    await showTeam(page, t.name);
    const drawn: [string, string][] = [
      ["List", ".list-view .issue-row"],
      ["Table", ".table-view .table-row"],
      ["Timeline", ".view-content .empty-state"],
      ["Calendar", ".calendar-view"],
      ["Graph", ".graph-view .graph-node"],
      ["Insights", ".insights-view, .view-content .empty-state"],
      ["Board", ".board-column"],
    ];
    for (const [tab, selector] of drawn) {
      await host.reset();
      await page.locator(".layout-tab", { hasText: tab }).click();
      await page.waitForFunction((s) => document.querySelector(s), selector);
      const runs = await callsOf("run_view");
      if (tab !== "Insights") assert.ok(runs.length >= 1, `${tab} ran the view`);
      for (const run of runs) assert.ok(["list", "board", "table", "timeline", "calendar"].includes((run.args.spec as { layout: string }).layout), tab);
      assert.equal(await toastText(page), "", `${tab}: no failure`);
      assert.deepEqual(await host.frontendErrors(), [], tab);
    }
    // A filter change on the graph still loads the view.
    await page.locator(".layout-tab", { hasText: "Graph" }).click();
    await page.waitForFunction(() => document.querySelector(".graph-node"));
    await pauseClock(page);
    await host.reset();
    await page.locator(".filter-chip", { hasText: "Urgent" }).click();
    await eventually(async () => (await callsOf("run_view")).length === 1, "the view run again");
    await page.clock.runFor(100);
    assert.equal(await toastText(page), "");
  });
});

test("list: grouped by nothing one section without a header, empty groups absent, Enter and Space open", async () => {
  const t = await team();
  await task(t.id, "First thing");
  await task(t.id, "Second thing");
  await withPage(browser, host, "list", async (page) => {
    await openLayout(page, t.name, "List");
    await page.waitForFunction(() => document.querySelectorAll(".list-view .issue-row").length === 2);
    // Grouped by column: only the column holding tasks has a section.
    assert.equal(await page.locator(".list-section").count(), 1);
    assert.equal(await page.locator(".list-section-header").count(), 1);
    await page.locator(".filter-group select, select[aria-label='Group']").first().selectOption("none");
    await page.waitForFunction(() => document.querySelectorAll(".list-section").length === 1 && !document.querySelector(".list-section-header"));
    for (const key of ["Enter", " "]) {
      await page.locator(".issue-row").first().focus();
      await page.keyboard.press(key === " " ? "Space" : key);
      await page.waitForFunction(() => document.querySelector(".detail-panel:not(.is-closing)"));
      await page.keyboard.press("Escape");
      await page.waitForFunction(() => !document.querySelector(".detail-panel:not(.is-closing)"));
    }
  });
});

test("table: headers sort through the query, the caret follows; no due date reads —", async () => {
  const t = await team();
  await task(t.id, "Undated");
  await task(t.id, "Dated", { dueDate: "2026-03-05T12:00:00Z" });
  await withPage(browser, host, "table", async (page) => {
    await openLayout(page, t.name, "Table");
    await page.waitForFunction(() => document.querySelectorAll(".table-row").length === 2);
    const undated = page.locator(".table-row", { hasText: "Undated" });
    assert.equal(await undated.locator(".table-due").textContent(), "—");
    const steps: [string, string, string][] = [
      ["Title", "title", "ascending"],
      ["Title", "title", "descending"],
      ["Priority", "priority", "ascending"],
    ];
    for (const [heading, sortBy, direction] of steps) {
      await host.reset();
      await page.locator(".table-sort", { hasText: heading }).click();
      await eventually(async () => (await callsOf("run_view")).length === 1, `${heading} ran`);
      const spec = (await callsOf("run_view"))[0]!.args.spec as { sortBy: string; sortDirection: string };
      assert.deepEqual([spec.sortBy, spec.sortDirection], [sortBy, direction]);
      await page.waitForFunction(
        ([s, d]) => {
          const active = document.querySelector(".table-sort.is-active");
          const caret = active?.querySelector(".table-caret");
          return active?.getAttribute("data-sort") === s && caret && caret.classList.contains("is-descending") === (d === "descending") && active.closest("[aria-sort]")?.getAttribute("aria-sort") === d;
        },
        [sortBy, direction],
      );
    }
    const titles = await page.$$eval(".table-row .table-title", (cells) => cells.map((c) => c.textContent));
    assert.equal(titles.length, 2);
  });
});

const london = (now: string): PageOptions => ({ timezoneId: "Europe/London", now: new Date(now) });

test("timeline across the night the clocks go back: each day once, today marked, markers and cut windows", async () => {
  const t = await team();
  await task(t.id, "Spans the change", { startDate: "2024-10-24T12:00:00Z", dueDate: "2024-10-30T12:00:00Z" });
  await task(t.id, "Due only", { dueDate: "2024-10-28T12:00:00Z" });
  await task(t.id, "Due before start", { startDate: "2024-10-29T12:00:00Z", dueDate: "2024-10-25T12:00:00Z" });
  await withPage(
    browser,
    host,
    "timeline",
    async (page) => {
      await openLayout(page, t.name, "Timeline");
      await page.waitForFunction(() => document.querySelectorAll(".timeline-row").length === 3);
      const days = await page.$$eval(".timeline-day", (cells) =>
        cells.map((c) => {
          const d = new Date(c.getAttribute("data-day")!);
          return { day: `${d.getFullYear()}-${d.getMonth() + 1}-${d.getDate()}`, hour: d.getHours(), today: c.classList.contains("is-today") };
        }),
      );
      assert.equal(new Set(days.map((d) => d.day)).size, days.length, "each day once");
      assert.ok(days.every((d) => d.hour === 0), "local midnights");
      assert.ok(days.some((d) => d.day === "2024-10-27"));
      assert.deepEqual(days.filter((d) => d.today).map((d) => d.day), ["2024-10-26"]);
      // The rows' grid shades two days every seven from its first Saturday: the
      // ruler's weekends, Saturday and Sunday in the local calendar, the short night too.
      const weekends = await page.evaluate(() => {
        const first = Number(getComputedStyle(document.querySelector(".timeline-view")!).getPropertyValue("--saturday"));
        return [...document.querySelectorAll<HTMLElement>(".timeline-day")].map((c, i) => ({
          shaded: (((i - first) % 7) + 7) % 7 < 2,
          ruler: c.classList.contains("is-weekend"),
          local: [0, 6].includes(new Date(c.dataset.day!).getDay()),
        }));
      });
      assert.ok(weekends.some((w) => w.local));
      assert.deepEqual(weekends.filter((w) => w.shaded !== w.local || w.ruler !== w.local), []);
      const marker = page.locator(".timeline-row", { hasText: "Due only" }).locator(".timeline-bar");
      assert.ok(await marker.evaluate((b) => b.classList.contains("is-marker")));
      assert.match((await marker.getAttribute("title"))!, /^Due /);
      const reversed = page.locator(".timeline-row", { hasText: "Due before start" }).locator(".timeline-bar");
      assert.equal(await reversed.evaluate((b) => b.style.width), "34px");
      await task(t.id, "Far away", { dueDate: "2204-01-01T12:00:00Z" });
      await page.evaluate(() => window.dispatchEvent(new Event("focus")));
      await page.locator(".layout-tab", { hasText: "List" }).click();
      await page.locator(".layout-tab", { hasText: "Timeline" }).click();
      await page.waitForFunction(() => document.querySelectorAll(".timeline-row").length === 4);
      assert.ok((await page.locator(".timeline-day").count()) <= 1096);
      const far = page.locator(".timeline-row", { hasText: "Far away" }).locator(".timeline-bar");
      assert.match((await far.getAttribute("title"))!, /2204/);
    },
    london("2024-10-26T11:00:00Z"),
  );
});

const ymdIn = (iso: string, timeZone: string) => new Intl.DateTimeFormat("en-CA", { timeZone, year: "numeric", month: "2-digit", day: "2-digit" }).format(new Date(iso));

test("calendar: no task open asks for one; an open task gets the day, there and in UTC, and stays open", async () => {
  const t = await team();
  await task(t.id, "Needs a date");
  for (const zone of ["Pacific/Auckland", "America/Los_Angeles"]) {
    await withPage(
      browser,
      host,
      `calendar ${zone}`,
      async (page) => {
        await openLayout(page, t.name, "Calendar");
        await page.waitForFunction(() => document.querySelector(".calendar-rail .calendar-chip"));
        await host.reset();
        const day = page.locator(".calendar-day:not(.is-outside)", { has: page.locator(".calendar-day-number", { hasText: /^14$/ }) });
        await day.dblclick();
        await eventually(async () => (await toastText(page)).includes("Pick a task first"), "the toast");
        assert.equal(countCalls(await host.calls(), "update_issue"), 0);
        await page.locator(".calendar-rail .calendar-chip", { hasText: "Needs a date" }).click();
        await page.waitForFunction(() => document.querySelector(".detail-panel:not(.is-closing)"));
        await day.dblclick();
        const update = await eventually(async () => (await callsOf("update_issue"))[0], "the update");
        const due = (update.args.args as { dueDate: string }).dueDate;
        assert.equal(ymdIn(due, zone), "2026-03-14", zone);
        assert.equal(ymdIn(due, "UTC"), "2026-03-14", `${zone} in UTC`);
        await page.waitForFunction(() => document.querySelector(".calendar-day:not(.is-outside) .calendar-chip"));
        assert.ok(await page.locator(".detail-panel:not(.is-closing)").count());
        await invokeOk(host, "update_issue", { args: { id: (update.args.args as { id: string }).id, dueDate: null } });
      },
      { timezoneId: zone },
    );
  }
});

test("calendar: three months ahead, the board and back shows this month", async () => {
  const t = await team();
  await task(t.id, "Something");
  await withPage(browser, host, "calendar paging", async (page) => {
    await openLayout(page, t.name, "Calendar");
    const month = () => page.locator(".calendar-month").textContent();
    const now = await month();
    for (let i = 0; i < 3; i++) await page.locator(".calendar-next").click();
    assert.notEqual(await month(), now);
    await page.locator(".layout-tab", { hasText: "Board" }).click();
    await page.waitForFunction(() => document.querySelector(".board-column"));
    await page.locator(".layout-tab", { hasText: "Calendar" }).click();
    await page.waitForFunction((m) => document.querySelector(".calendar-month")?.textContent === m, now);
    assert.equal(await page.locator(".calendar-day").count(), 42);
  });
});

test("graph: columns by what blocks what, loops named, relates and hidden blockers not drawn, one relations call", async () => {
  const t = await team();
  const a = await task(t.id, "A task");
  const b = await task(t.id, "B task");
  const c = await task(t.id, "C task");
  await invokeOk(host, "link_issues", { from: a, to: b, kind: "blocks" });
  await invokeOk(host, "link_issues", { from: b, to: c, kind: "blocks" });
  await withPage(browser, host, "graph", async (page) => {
    await host.reset();
    await openLayout(page, t.name, "Graph");
    await page.waitForFunction(() => document.querySelectorAll(".graph-node").length === 3);
    const nodes = await page.$$eval(".graph-node", (list) => list.map((n) => ({ title: n.getAttribute("title"), left: (n as HTMLElement).style.left, ready: !!n.querySelector(".graph-node-ready") })));
    assert.deepEqual(nodes.map((n) => [n.title, n.left, n.ready]), [
      ["A task", "0px", true],
      ["B task", "268px", false],
      ["C task", "536px", false],
    ]);
    assert.equal(countCalls(await host.calls(), "issue_detail"), 0);
    assert.ok(countCalls(await host.calls(), "issue_relations") >= 1);

    // A loop: one edge set aside and the sentence.
    await invokeOk(host, "link_issues", { from: c, to: a, kind: "blocks" });
    await page.locator(".layout-tab", { hasText: "List" }).click();
    await page.locator(".layout-tab", { hasText: "Graph" }).click();
    await page.waitForFunction(() => document.querySelector(".graph-edge.is-loop"));
    assert.equal(await page.locator(".graph-edge.is-loop").count(), 1);
    assert.equal(await page.locator(".graph-loops").textContent(), "Two tasks are waiting on each other — neither can start.");

    // A failing relations call leaves the graph empty, not half drawn.
    await host.failNext("issue_relations", { code: "internal", message: "disk" });
    await page.locator(".layout-tab", { hasText: "List" }).click();
    await page.locator(".layout-tab", { hasText: "Graph" }).click();
    await page.waitForFunction(() => document.querySelector(".view-content .empty-state")?.textContent?.includes("Nothing is waiting on anything"));
  });
});

test("graph: only relates, or a blocker the filter hides, draws the empty state", async () => {
  const t = await team();
  const a = await task(t.id, "Relates one", {}, { priority: "urgent" });
  const b = await task(t.id, "Relates two", {}, { priority: "urgent" });
  const c = await task(t.id, "Hidden blocker", {}, { priority: "low" });
  await invokeOk(host, "link_issues", { from: a, to: b, kind: "relates" });
  await invokeOk(host, "link_issues", { from: c, to: a, kind: "blocks" });
  await withPage(browser, host, "graph empty", async (page) => {
    await openLayout(page, t.name, "Graph");
    await page.waitForFunction(() => document.querySelectorAll(".graph-node").length === 2);
    await page.locator(".filter-chip", { hasText: "Urgent" }).click();
    await page.waitForFunction(() => document.querySelector(".view-content .empty-state")?.textContent?.includes("Nothing is waiting on anything"));
  });
});

test("hostile titles are drawn as text in every layout", async () => {
  const t = await team();
  const ids: string[] = [];
  for (const text of HOSTILE_TEXTS) ids.push(await task(t.id, text, { dueDate: "2026-03-04T12:00:00Z" }));
  for (let i = 1; i < ids.length; i++) await invokeOk(host, "link_issues", { from: ids[i - 1], to: ids[i], kind: "blocks" });
  await withPage(
    browser,
    host,
    "hostile layouts",
    async (page) => {
      await waitForBoot(page);
      await showTeam(page, t.name);
      const where: [string, string][] = [
        ["List", ".issue-row-title"],
        ["Table", ".table-title"],
        ["Timeline", ".timeline-title"],
        ["Calendar", ".calendar-chip-title"],
        ["Graph", ".graph-node-title"],
      ];
      for (const [tab, selector] of where) {
        await page.locator(".layout-tab", { hasText: tab }).click();
        await page.waitForFunction(([s, n]) => document.querySelectorAll(s).length === n, [selector, HOSTILE_TEXTS.length] as const);
        for (const text of HOSTILE_TEXTS) await expectDrawnAsText(page, page.locator(selector, { hasText: text }).first(), text);
      }
    },
    { before: WATCH_VIOLATIONS },
  );
});

test("insights: four sections, no NaN on a team with nothing finished", async () => {
  const t = await team();
  await task(t.id, "Open work");
  await withPage(browser, host, "insights", async (page) => {
    await openLayout(page, t.name, "Insights");
    await page.waitForFunction(() => document.querySelectorAll(".insight").length === 4);
    const text = await page.locator(".insights-view").textContent();
    assert.ok(!text!.includes("NaN"));
    assert.ok(text!.includes("No cycle is running, so there is nothing to burn down yet."));
    assert.ok(text!.includes("Nothing has been started and finished yet."));
    assert.equal(await page.locator(".filter-bar").isVisible().catch(() => false), false);
  });
});

test("readme: saves 600 ms after the last key, at once on leaving, nothing for a visit; a failure keeps the words", async () => {
  const t = await team();
  const project = await addProject(host, seed, "Readme project");
  const id = await task(t.id, "In the project");
  await invokeOk(host, "set_issue_project", { issueId: id, projectId: project.id });
  await withPage(browser, host, "readme", async (page) => {
    await waitForBoot(page);
    await page.locator(".side-row-label", { hasText: "Readme project" }).first().click();
    await page.locator(".layout-tab", { hasText: "Readme" }).click();
    const field = page.locator(".readme-editor");
    await field.waitFor();
    await pauseClock(page);
    await host.reset();
    await field.click();
    for (const key of "Hello") {
      await page.keyboard.type(key);
      await page.clock.runFor(300);
    }
    await pause(200);
    assert.equal(countCalls(await host.calls(), "set_project_description"), 0, "not while typing");
    await page.clock.runFor(300);
    await eventually(async () => countCalls(await host.calls(), "set_project_description") === 1, "one save");
    assert.deepEqual((await callsOf("set_project_description"))[0]!.args, { id: project.id, text: "Hello" });
    await eventuallyOn(page, async () => (await page.locator(".readme-status").textContent()) === "Saved", "Saved");

    // A visit without typing saves nothing.
    await field.focus();
    await page.locator(".layout-tab", { hasText: "List" }).focus();
    await pause(200);
    assert.equal(countCalls(await host.calls(), "set_project_description"), 1);

    // Leaving saves at once; a failure keeps the words and says so.
    await host.failNext("set_project_description", { code: "internal", message: "disk full" });
    await field.click();
    await page.keyboard.type(" world");
    await page.locator(".layout-tab", { hasText: "List" }).focus();
    await eventually(async () => countCalls(await host.calls(), "set_project_description") === 2, "the save on leaving");
    await eventuallyOn(page, async () => (await page.locator(".readme-status").textContent()) === "Not saved", "Not saved");
    assert.equal(await field.inputValue(), "Hello world");
    // The next leave tries again.
    await field.focus();
    await page.locator(".layout-tab", { hasText: "List" }).focus();
    await eventually(async () => countCalls(await host.calls(), "set_project_description") === 3, "tried again");
    assert.equal((await callsOf("set_project_description"))[2]!.args.text, "Hello world");
    await eventuallyOn(page, async () => (await page.locator(".readme-status").textContent()) === "Saved", "Saved again");
  });
});

test("insights: a running cycle's lines stop at today, the ideal line spans the whole width", async () => {
  const t = await team();
  const now = Date.now();
  // The host reckons with the real time: three days behind, three ahead.
  const cycle = await invokeOk<{ id: string }>(host, "create_cycle", {
    args: { teamId: t.id, name: "Sprint", startsAt: new Date(now - 3 * 86_400_000).toISOString(), endsAt: new Date(now + 3 * 86_400_000).toISOString() },
  });
  for (const title of ["One", "Two", "Three"]) {
    const id = await task(t.id, title);
    await invokeOk(host, "set_issue_cycle", { issueId: id, cycleId: cycle.id });
  }
  await withPage(browser, host, "insights burndown", async (page) => {
    await openLayout(page, t.name, "Insights");
    await page.waitForFunction(() => document.querySelector(".insight-chart"));
    const chart = await page.evaluate(() => {
      const points = (cls: string) => (document.querySelector(`.insight-chart .${cls}`)?.getAttribute("points") ?? "").trim().split(/\s+/).filter(Boolean);
      const ideal = document.querySelector(".insight-chart .chart-ideal")!;
      return {
        label: document.querySelector(".insight-chart")!.getAttribute("aria-label"),
        scope: points("chart-scope"),
        remaining: points("chart-remaining"),
        ideal: [ideal.getAttribute("x1"), ideal.getAttribute("x2")],
        title: document.querySelector(".insight-title")!.textContent,
        text: document.querySelector(".insights-view")!.textContent,
      };
    });
    const days = Number(/over (\d+) days/.exec(chart.label ?? "")?.[1]);
    assert.ok(days >= 6, chart.label ?? "");
    assert.equal(chart.title, "Burndown — Sprint");
    assert.deepEqual(chart.ideal, ["32", "628"]);
    assert.ok(chart.remaining.length > 0 && chart.remaining.length < days, `${chart.remaining.length} of ${days}`);
    assert.equal(chart.scope.length, chart.remaining.length);
    assert.ok(!chart.text!.includes("NaN"));
  });
});

test("readme: the folder's README is drawn as nodes, long hostile input included; a removed folder says so and stays linked", async () => {
  const t = await team();
  const project = await addProject(host, seed, "Foldered readme");
  const id = await task(t.id, "Has a folder");
  await invokeOk(host, "set_issue_project", { issueId: id, projectId: project.id });
  const folder = mkdtempSync(join(tmpdir(), "wenlo-readme-"));
  const script = `<script>window.${FLAG}=1</script>`;
  writeFileSync(
    join(folder, "README.md"),
    `# Title\n\n\`\`\`html\n${script}\n\`\`\`\n\n${script}\n\nSee [setup](docs/setup.md) and ![logo](https://example.test/logo.png).\n\n` + "\`_ ".repeat(170_000),
  );
  await invokeOk(host, "set_project_folder", { projectId: project.id, path: folder });
  try {
    await withPage(
      browser,
      host,
      "readme folder",
      async (page) => {
        await waitForBoot(page);
        await page.locator(".side-row-label", { hasText: "Foldered readme" }).first().click();
        await page.locator(".layout-tab", { hasText: "Readme" }).click();
        await page.locator(".readme-tab", { hasText: "In the folder" }).click();
        // Read in the same pass that finds the document: a refresh may draw it again in between.
        const found = await page.waitForFunction(() => {
          const root = document.querySelector(".readme-document");
          if (root?.querySelector("h1")?.textContent !== "Title") return null;
          return {
            scripts: root.querySelectorAll("script, img").length,
            code: root.querySelector("pre code")?.textContent,
            paragraph: root.querySelectorAll("p")[0]?.textContent,
            links: [...root.querySelectorAll("a")].map((a) => [a.textContent, a.getAttribute("href"), a.getAttribute("target"), a.getAttribute("rel")]),
            text: root.querySelectorAll("p")[1]?.textContent?.slice(0, 40),
          };
        });
        const doc = (await found.jsonValue())!;
        assert.equal(doc.scripts, 0);
        assert.equal(doc.code, script);
        assert.equal(doc.paragraph, script);
        assert.deepEqual(doc.links, [["logo (image)", "https://example.test/logo.png", "_blank", "noopener noreferrer"]]);
        assert.ok(doc.text?.startsWith("See setup and logo (image)"), doc.text);
        await expectNoPayloadRan(page);

        rmSync(folder, { recursive: true, force: true });
        await page.locator(".readme-again").click();
        await page.waitForFunction(() => document.querySelector(".readme-hint")?.textContent?.includes("The readme you wrote in Wenlo is still there"));
        assert.equal(await invokeOk(host, "project_folder", { projectId: project.id }), folder);
      },
      { before: WATCH_VIOLATIONS },
    );
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
});

test("readme: a refresh after an outside change never replaces words being typed", async () => {
  const t = await team();
  const project = await addProject(host, seed, "Typed readme");
  const id = await task(t.id, "In typed");
  await invokeOk(host, "set_issue_project", { issueId: id, projectId: project.id });
  await withPage(browser, host, "readme outside change", async (page) => {
    await waitForBoot(page);
    await page.locator(".side-row-label", { hasText: "Typed readme" }).first().click();
    await page.locator(".layout-tab", { hasText: "Readme" }).click();
    const field = page.locator(".readme-editor");
    await field.waitFor();
    await pauseClock(page);
    await field.click();
    await page.keyboard.type("Draft");
    await invokeOk(host, "set_project_description", { id: project.id, text: "Written elsewhere" });
    await host.reset();
    await host.emit("store-changed", null);
    await eventuallyOn(page, async () => countCalls(await host.calls(), "list_projects") > 0, "the planning read again");
    await page.clock.runFor(50);
    await pause(200);
    assert.equal(await field.inputValue(), "Draft");
    assert.ok(await field.evaluate((f) => document.activeElement === f));
    await page.locator(".layout-tab", { hasText: "List" }).focus();
    await eventually(async () => (await callsOf("set_project_description")).some((c) => c.args.text === "Draft"), "the words saved on leaving");
  });
});

test("readme: an https or mailto link opens outside through the opener and the window stays; other schemes are no links", async () => {
  const t = await team();
  const project = await addProject(host, seed, "Linked readme");
  const id = await task(t.id, "Has links");
  await invokeOk(host, "set_issue_project", { issueId: id, projectId: project.id });
  const folder = mkdtempSync(join(tmpdir(), "wenlo-readme-"));
  const OUTSIDE = [
    ["the guide", "https://example.test/guide?a=1&b=2"],
    ["write", "mailto:team@example.test"],
  ];
  const NOT_LINKS = ["javascript:alert(1)", "data:text/html,hi", "file:///etc/passwd", "docs/setup.md", "//example.test/x", "vbscript:x", "ftp://example.test/f"];
  writeFileSync(
    join(folder, "README.md"),
    ["# Links", ...OUTSIDE.map(([label, url]) => `[${label}](${url})`), ...NOT_LINKS.map((url, i) => `[not ${i}](${url})`)].join("\n\n"),
  );
  await invokeOk(host, "set_project_folder", { projectId: project.id, path: folder });
  try {
    await withPage(browser, host, "readme links", async (page) => {
      await waitForBoot(page);
      await page.locator(".side-row-label", { hasText: "Linked readme" }).first().click();
      await page.locator(".layout-tab", { hasText: "Readme" }).click();
      await page.locator(".readme-tab", { hasText: "In the folder" }).click();
      // Read in the same pass that finds the document: a refresh may draw it again in between.
      const found = await page.waitForFunction(() => {
        const root = document.querySelector(".readme-document");
        if (root?.querySelector("h1")?.textContent !== "Links") return null;
        return [...root.querySelectorAll("a")].map((a) => [a.textContent, a.getAttribute("href")]);
      });
      const links = await found.jsonValue();
      assert.deepEqual(links, OUTSIDE);
      const text = await page.locator(".readme-document").textContent();
      for (const [i] of NOT_LINKS.entries()) assert.ok(text?.includes(`not ${i}`), `not ${i}`);

      const address = page.url();
      for (const [label, url] of OUTSIDE) {
        await page.locator(".readme-document a", { hasText: label }).click();
        await eventually(async () => host.log().includes(`open-url: ${url}\n`), `${url} handed to the opener`);
      }
      assert.equal(page.url(), address);
      assert.equal(page.context().pages().length, 1, "no other window");
      assert.equal(await page.evaluate(() => document.querySelector(".readme-document h1")?.textContent), "Links");

      // Nor does the host hand over an address of another scheme, whoever asks.
      const refused = await page.evaluate(
        (urls) => Promise.all(urls.map((url) => fetch("/__shell/open", { method: "POST", body: JSON.stringify({ url }) }).then((r) => r.status))),
        NOT_LINKS.slice(0, 3),
      );
      assert.deepEqual(refused, [403, 403, 403]);
      for (const url of NOT_LINKS) assert.ok(!host.log().includes(`open-url: ${url}`), url);
    });
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
});
