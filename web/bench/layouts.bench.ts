// The layouts beside the board on a team of two thousand tasks with 1,500
// blocking links, timed by the page's own marks: from the `run_view` answer
// (the relations' answer for the graph) to the first frame painted after the
// layout is drawn. Then the readme's markdown on 512 KiB of text, ordinary and
// pathological, rendered in the page.
//   WENLO_WEBHOST=<wenlo-webhost> node layouts.bench.mjs   (through build/bench.mjs)
import { dirname, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import * as esbuild from "esbuild";
import type { Browser, Page } from "playwright-core";
import { launchBrowser, openContext, type TestHost } from "../tests/browser/support";
import { benchRuns, invoke, summary, type Seeded } from "./seed";

const LAYOUT_BUDGET_MS = 100;
const GRAPH_BUDGET_MS = 150;
const README_BUDGET_MS = 100;
const HOSTILE_BUDGET_MS = 500;
const LINKS = 1500;

const measured = (page: Page, name: string): Promise<number> =>
  page
    .waitForFunction((n) => performance.getEntriesByName(n, "measure").at(-1)?.duration, name, { timeout: 30000 })
    .then((handle) => handle.jsonValue() as Promise<number>);

const LAYOUTS: [string, string][] = [
  ["List", "list:draw"],
  ["Table", "table:draw"],
  ["Timeline", "timeline:draw"],
  ["Calendar", "calendar:draw"],
  ["Graph", "graph:draw"],
];

let linked = false;

async function link(host: TestHost, s: Seeded): Promise<void> {
  if (linked) return;
  linked = true;
  const tasks = await invoke<{ id: string }[]>(host, "list_issues", { teamId: s.bigTeam });
  const pairs: [string, string][] = [];
  // Chains and fans: each task blocks one or two later ones.
  for (let i = 0; pairs.length < LINKS && i + 1 < tasks.length; i++) {
    pairs.push([tasks[i]!.id, tasks[i + 1]!.id]);
    if (i % 3 === 0 && i + 7 < tasks.length) pairs.push([tasks[i]!.id, tasks[i + 7]!.id]);
  }
  for (let i = 0; i < pairs.length; i += 8) {
    await Promise.all(pairs.slice(i, i + 8).map(([from, to]) => invoke(host, "link_issues", { from, to, kind: "blocks" })));
  }
}

async function oneRun(browser: Browser, host: TestHost, s: Seeded, bigName: string): Promise<Record<string, number>> {
  await link(host, s);
  const context = await openContext(browser, { viewport: { width: 1400, height: 900 } });
  const page = await context.newPage();
  page.on("pageerror", (error) => console.error(`page error: ${error.message}`));
  const out: Record<string, number> = {};
  try {
    await page.goto(host.url);
    await page.waitForFunction(() => document.body.classList.contains("app-ready"), null, { timeout: 20000 });
    const opened = await page.evaluate(() => document.querySelector(".view-title-text")?.textContent);
    if (opened !== bigName) throw new Error(`the page opened on ${opened}`);
    for (const [tab, measure] of LAYOUTS) {
      await page.evaluate(() => performance.clearMeasures());
      await page.locator(".layout-tab", { hasText: tab }).click();
      out[tab] = await measured(page, measure);
    }
    return out;
  } finally {
    await context.close();
  }
}

// The markdown module alone, bundled for the page.
async function markdownScript(): Promise<string> {
  // Bundled into web/node_modules/.wenlo-bench.
  const web = resolve(dirname(fileURLToPath(import.meta.url)), "..", "..");
  const built = await esbuild.build({
    stdin: { contents: 'import { render } from "./src/markdown"; (window as any).__render = render;', resolveDir: web, loader: "ts" },
    bundle: true,
    write: false,
    format: "iife",
    logLevel: "warning",
  });
  return built.outputFiles[0]!.text;
}

const KIB512 = 512 * 1024;
const fill = (unit: string) => unit.repeat(Math.ceil(KIB512 / unit.length)).slice(0, KIB512);
const README_INPUTS: [string, string, number][] = [
  ["readme, 512 KiB of prose and lists", fill("## Setup\n\nRun `make` and read **the notes** in _docs_, see [the guide](https://example.test/guide).\n\n- one item\n- two *items*\n\n> a quote\n\n```sh\n# build\nmake\n```\n"), README_BUDGET_MS],
  ["readme, 512 KiB of \">\"", fill(">"), HOSTILE_BUDGET_MS],
  ["readme, 512 KiB of unclosed \"[a \"", fill("[a "), HOSTILE_BUDGET_MS],
  ["readme, 512 KiB of \"*\"", fill("*"), HOSTILE_BUDGET_MS],
  ["readme, 512 KiB of \"`\" and \"_\"", fill("`_ "), HOSTILE_BUDGET_MS],
];

async function readmeRuns(browser: Browser, runs: number): Promise<void> {
  const context = await openContext(browser, { bypassCSP: true });
  const page = await context.newPage();
  try {
    await page.setContent("<!doctype html><main></main>");
    await page.addScriptTag({ content: await markdownScript() });
    for (const [name, text, budget] of README_INPUTS) {
      const times: number[] = [];
      for (let i = 0; i < runs; i++) {
        times.push(
          await page.evaluate((source) => {
            const started = performance.now();
            const main = document.querySelector("main")!;
            main.replaceChildren((window as unknown as { __render: (s: string) => Node }).__render(source));
            return performance.now() - started;
          }, text),
        );
      }
      console.log(summary(name, times, budget));
    }
  } finally {
    await context.close();
  }
}

await benchRuns(
  "layouts bench",
  (browser, host, s, bigName) => oneRun(browser, host, s, bigName),
  (runs) => {
    for (const [tab] of LAYOUTS) console.log(summary(`${tab.toLowerCase()}, drawn after the answer`, runs.map((r) => r[tab]!), tab === "Graph" ? GRAPH_BUDGET_MS : LAYOUT_BUDGET_MS));
  },
);

const browser = await launchBrowser();
try {
  await readmeRuns(browser, 5);
} finally {
  await browser.close();
}
