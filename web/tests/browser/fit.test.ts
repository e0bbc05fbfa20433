// Every screen at the smallest window and a common one, in every theme:
// nothing wider than the window, no words cut where they must read whole,
// small text that stands out from its background, and a screenshot of each
// under build/ to look at.
import assert from "node:assert/strict";
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import { after, before, test } from "node:test";
import type { Browser, Page } from "playwright-core";
import { addProject, addTask, invokeOk, start, type Start } from "./chrome-seed";
import { eventuallyOn, launchBrowser, runFromPalette, startHost, waitForBoot, withPage, type TestHost } from "./support";

let browser: Browser;
let host: TestHost;
let s: Start;
let projectName = "";
const SHOTS = join(process.env.WENLO_BROWSER_FAILURES ? join(process.env.WENLO_BROWSER_FAILURES, "..") : ".", "screens", "fit");

before(async () => {
  [browser, host] = await Promise.all([launchBrowser(), startHost()]);
  s = await start(host);
  // A project with a long name, a few tasks in it, and a comment to find.
  const project = await addProject(host, s, "Linux packaging and release notes");
  projectName = project.name;
  await invokeOk(host, "create_label", { workspaceId: s.workspaceId, name: "Packaging", color: "#1f6feb" });
  for (const title of ["Build the Debian package", "Sign the release", "Write the release notes for the next version"]) {
    const task = await addTask(host, s, title, { priority: "high" });
    await invokeOk(host, "set_issue_project", { issueId: task.id, projectId: project.id });
  }
});
after(async () => {
  await browser?.close();
  await host?.stop();
});

const SIZES = [
  { width: 1040, height: 700 },
  { width: 1400, height: 900 },
];
const THEMES = ["light", "dark", "paper"] as const;

interface Screen {
  name: string;
  // Opens the screen on a booted board; the page is at the size already.
  open(page: Page): Promise<void>;
  // What must be on the page once it shows.
  shows: string;
}

const paletteKey = async (page: Page) => {
  await page.keyboard.press("Control+k");
  await page.locator(".palette-input").fill("release");
};

// Presses the "Important" chip, in the bar or, short of room, in its menu.
async function pressImportant(page: Page): Promise<void> {
  const chip = page.locator(".filter-chips .filter-chip.priority-high");
  if (await chip.isVisible()) return chip.click();
  await page.locator(".filter-priority-menu").click();
  await page.locator(".filter-menu .filter-chip.priority-high").click();
}

const LAYOUTS = ["list", "table", "timeline", "calendar", "graph", "insights"];

const SCREENS: Screen[] = [
  { name: "board", open: async () => undefined, shows: ".board .card" },
  ...LAYOUTS.map((layout) => ({
    name: layout,
    open: async (page: Page) => {
      await page.locator(`.layout-tab[data-layout="${layout}"]`).click();
    },
    shows: `.layout-tab[data-layout="${layout}"][aria-selected="true"]`,
  })),
  {
    name: "project",
    open: async (page) => {
      await page.locator(".side-row-label", { hasText: projectName }).click();
    },
    shows: '.view-header[data-subject="project"]',
  },
  {
    name: "task",
    open: async (page) => {
      await page.locator(".board .card").first().click();
    },
    shows: ".detail-panel .detail-body",
  },
  { name: "palette", open: paletteKey, shows: ".palette .palette-item" },
  {
    name: "shortcuts",
    open: async (page) => {
      await page.locator(".board").click({ position: { x: 4, y: 4 } });
      await page.keyboard.press("?");
    },
    shows: ".shortcuts-sheet",
  },
  {
    name: "filtered",
    open: pressImportant,
    shows: ".filter-clear",
  },
  {
    name: "settings",
    open: async (page) => {
      await page.locator(".topbar-settings").click();
    },
    shows: ".settings-menu",
  },
  {
    name: "updates",
    open: async (page) => {
      await page.locator(".topbar-updates").click();
    },
    shows: ".updates-panel :is(.update, .empty-state)",
  },
  {
    name: "recent changes",
    open: (page) => runFromPalette(page, "What changed lately"),
    shows: ".recent-changes-panel :is(.change-batch, .empty-state)",
  },
  {
    name: "column editor",
    open: async (page) => {
      await page.locator(".board-column-edit").first().click();
    },
    shows: ".column-editor",
  },
  {
    name: "card menu",
    open: async (page) => {
      await page.locator(".board .card").first().click({ button: "right" });
    },
    shows: ".card-menu",
  },
  {
    name: "new task",
    open: async (page) => {
      await page.locator(".view-new").click();
    },
    shows: ".ask input",
  },
];

// What the page measures: elements reaching past the window, words cut,
// and small text with too little contrast.
async function measure(page: Page) {
  return page.evaluate(() => {
    const width = window.innerWidth;
    const problems: string[] = [];
    const name = (node: Element) =>
      `${node.tagName.toLowerCase()}.${[...node.classList].join(".")}${node.textContent ? ` "${node.textContent.trim().slice(0, 30)}"` : ""}`;
    if (document.documentElement.scrollWidth > width) problems.push(`the page scrolls sideways by ${document.documentElement.scrollWidth - width} px`);
    // Inside a scrolling area (the board, a panel's body) a wide child is the area's business.
    const scrolls = (node: Element) => {
      for (let at = node.parentElement; at; at = at.parentElement) {
        const { overflowX } = getComputedStyle(at);
        if (overflowX === "auto" || overflowX === "scroll") return true;
      }
      return false;
    };
    for (const node of document.querySelectorAll("body *")) {
      const box = node.getBoundingClientRect();
      if (box.width === 0 || box.height === 0 || scrolls(node)) continue;
      if (box.right > width + 0.5 || box.left < -0.5) problems.push(`${name(node)} reaches past the window (${Math.round(box.left)}..${Math.round(box.right)})`);
    }
    // A panel's body scrolls up and down only.
    for (const body of document.querySelectorAll<HTMLElement>(".detail-body, .panel-body")) {
      if (body.scrollWidth > body.clientWidth + 1) problems.push(`${name(body)} is ${body.scrollWidth - body.clientWidth} px wider than its panel`);
    }
    // So do the layouts without a ruler of days or a canvas.
    for (const view of document.querySelectorAll<HTMLElement>(".list-view, .table-view, .calendar-view, .insights-view, .readme-view")) {
      if (view.scrollWidth > view.clientWidth + 1) problems.push(`${name(view).slice(0, 40)} scrolls sideways by ${view.scrollWidth - view.clientWidth} px`);
    }
    // Words that must read whole: one line, nothing hidden.
    // (The subtitle repeats the title's name and may fade out after the count.)
    const whole = ".layout-tab, .view-new, .filter-chip, .filter-clear, .filter-priority-menu, .filter-field-label, .side-heading-text, .topbar-word, .ask-title, .button";
    for (const node of document.querySelectorAll<HTMLElement>(whole)) {
      if (node.offsetParent === null) continue;
      if (node.scrollWidth > node.clientWidth + 1) problems.push(`${name(node)} is cut (${node.scrollWidth} > ${node.clientWidth})`);
      const line = parseFloat(getComputedStyle(node).lineHeight) || parseFloat(getComputedStyle(node).fontSize) * 1.3;
      const text = node.querySelector("span:last-child") ?? node;
      if (text.getClientRects().length > 1 || (text as HTMLElement).offsetHeight > line * 1.6 + 16) problems.push(`${name(node)} wraps`);
    }
    // A title keeps a readable width.
    for (const node of document.querySelectorAll<HTMLElement>(".view-title-text")) {
      if (node.clientWidth < Math.min(node.scrollWidth, 120)) problems.push(`the title is squeezed to ${node.clientWidth} px`);
    }
    // A select shows its chosen words whole.
    const canvas = document.createElement("canvas").getContext("2d")!;
    for (const select of document.querySelectorAll<HTMLSelectElement>(".filter-select, .detail-tag-add")) {
      if (select.offsetParent === null) continue;
      const style = getComputedStyle(select);
      canvas.font = `${style.fontWeight} ${style.fontSize} ${style.fontFamily}`;
      const words = select.selectedOptions[0]?.text ?? "";
      const room = select.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
      if (canvas.measureText(words).width > room + 0.5) problems.push(`the select shows "${words}" cut`);
    }
    // An empty section says it in the section's own word.
    for (const section of document.querySelectorAll(".side-section")) {
      const heading = section.querySelector(".side-heading-text")?.textContent?.toLowerCase() ?? "";
      const empty = section.querySelector(".side-empty")?.textContent?.toLowerCase();
      if (heading && empty?.startsWith("no ") && !empty.includes(heading)) problems.push(`"${empty}" under ${heading}`);
    }
    // Contrast of small text against what is behind it.
    const rgb = (text: string) => (text.match(/[\d.]+/g) ?? []).map(Number);
    const luminance = ([r, g, b]: number[]) => {
      const c = [r!, g!, b!].map((v) => {
        const x = v / 255;
        return x <= 0.03928 ? x / 12.92 : ((x + 0.055) / 1.055) ** 2.4;
      });
      return 0.2126 * c[0]! + 0.7152 * c[1]! + 0.0722 * c[2]!;
    };
    // The colour behind: the translucent layers laid over the first opaque one.
    const behind = (node: Element): number[] => {
      const layers: number[][] = [];
      for (let at: Element | null = node; at; at = at.parentElement) {
        const colour = rgb(getComputedStyle(at).backgroundColor);
        if (colour.length < 3 || colour[3] === 0) continue;
        layers.push(colour);
        if ((colour[3] ?? 1) >= 1) break;
      }
      let base = [255, 255, 255];
      for (const layer of layers.reverse()) {
        const alpha = layer[3] ?? 1;
        base = base.map((v, i) => layer[i]! * alpha + v * (1 - alpha));
      }
      return base;
    };
    for (const node of document.querySelectorAll(".card-ref, .board-column-count")) {
      const front = rgb(getComputedStyle(node).color);
      const [a, b] = [luminance(front), luminance(behind(node))];
      const ratio = (Math.max(a, b) + 0.05) / (Math.min(a, b) + 0.05);
      if (ratio < 4.5) {
        problems.push(`${name(node)} has contrast ${ratio.toFixed(2)}:1`);
        break;
      }
    }
    return problems;
  });
}

async function paint(page: Page, theme: (typeof THEMES)[number]) {
  await page.evaluate((t) => {
    document.body.classList.toggle("theme-dark", t === "dark");
    document.body.classList.toggle("theme-paper", t === "paper");
  }, theme);
}

test("every screen fits the window at 1040×700 and 1400×900 in every theme, in both vocabularies", async () => {
  mkdirSync(SHOTS, { recursive: true });
  const found: string[] = [];
  for (const [vocabulary, size] of [...SIZES.map((z) => ["plain", z] as const), ["standard", SIZES[0]!] as const]) {
    await invokeOk(host, "set_vocabulary", { vocabulary });
    for (const screen of SCREENS) {
      await withPage(browser, host, `fit ${screen.name} ${size.width} ${vocabulary}`, async (page) => {
        await page.setViewportSize(size);
        await waitForBoot(page);
        await page.waitForSelector(".board .card");
        await screen.open(page);
        await eventuallyOn(page, () => page.locator(screen.shows).count(), screen.shows);
        // Whatever rises in has finished rising.
        await page.clock.runFor(1000);
        for (const theme of THEMES) {
          await paint(page, theme);
          for (const problem of await measure(page)) found.push(`${screen.name} ${size.width}×${size.height} ${theme} ${vocabulary}: ${problem}`);
          await page.screenshot({ path: join(SHOTS, `${screen.name.replace(/ /g, "-")}-${size.width}x${size.height}-${theme}-${vocabulary}.png`) });
        }
      });
    }
  }
  await invokeOk(host, "set_vocabulary", { vocabulary: "plain" });
  assert.deepEqual(found, []);
});

// Where the controls under the pointer are.
const places = (page: Page, selector: string) =>
  page.$$eval(selector, (nodes) => nodes.filter((n) => (n as HTMLElement).offsetParent !== null).map((n) => JSON.stringify(n.getBoundingClientRect())));

test("no control moves under the pointer: Clear coming, faces arriving", async () => {
  for (const size of [...SIZES, { width: 1280, height: 800 }]) {
    await withPage(browser, host, `still ${size.width}`, async (page) => {
      await page.setViewportSize(size);
      await waitForBoot(page);
      await page.waitForSelector(".board .card");
      // The priority button says how many are pressed: its own width may change, not its place.
      const controls = ".filter-search, .filter-chips .filter-chip:not(.priority-high), .filter-field, .topbar-search";
      const before = await places(page, controls);
      await pressImportant(page);
      await eventuallyOn(page, () => page.locator(".filter-clear").count(), "Clear");
      await host.emit("presence", [
        { userId: "u-ada", displayName: "Ada Lovelace", device: "desk" },
        { userId: "u-grace", displayName: "Grace Hopper", device: "laptop" },
      ]);
      await eventuallyOn(page, () => page.locator(".presence-face").count(), "the faces");
      assert.deepEqual(await places(page, controls), before, `${size.width}×${size.height}`);
    });
  }
});

test("a sidebar count gives way on hover only where buttons take its place", async () => {
  await withPage(browser, host, "sidebar counts", async (page) => {
    await waitForBoot(page);
    const rows = [
      { label: "All tasks", countShown: true },
      { label: projectName, countShown: false },
    ];
    for (const row of rows) {
      const side = page.locator(".side-row", { has: page.locator(".side-row-label", { hasText: row.label }) });
      await side.hover();
      assert.equal(await side.locator(".side-row-count").isVisible(), row.countShown, row.label);
    }
  });
});
