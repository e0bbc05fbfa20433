// What the keyboard and palette suites share: a booted page with the keys
// installed by a harness over hooks that record what they were asked to do.
import { readFileSync } from "node:fs";
import type { Browser, Page } from "playwright-core";
import { withHarness, type PageOptions, type TestHost } from "./support";

const harness = readFileSync(process.env.WENLO_KEYS_HARNESS ?? "", "utf8");

export interface SetUp {
  searchBox?: boolean;
  role?: string;
}

// A booted page with the keys installed over hooks that record what ran.
export async function keysPage(browser: Browser, host: TestHost, name: string, body: (page: Page) => Promise<void>, setUp: SetUp = {}, options: PageOptions = {}) {
  const prepare = (page: Page) =>
    page.evaluate((s) => (window as unknown as { keysKit: { setUp(s: SetUp): Promise<void> } }).keysKit.setUp(s), setUp);
  await withHarness(browser, host, name, harness, prepare, body, options);
}

export const ran = (page: Page) => page.evaluate(() => [...(window as unknown as { keysKit: { ran: string[] } }).keysKit.ran]);
export const settle = (page: Page) => page.clock.runFor(300);
export const kit = (page: Page, script: string) => page.evaluate(`void window.keysKit.${script}`);
export const visible = (page: Page) =>
  page.evaluate(() =>
    [".ask", ".palette", ".shortcuts-sheet", ".card-menu"].filter((s) => document.querySelector(`${s}:not(.is-closing)`) !== null),
  );

