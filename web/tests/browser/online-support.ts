// What the account and workspaces suites share: the panel's toasts and a
// button's texts as they came and went, and waiting for the page to start again.
import type { Page } from "playwright-core";
import { eventually, eventuallyOn } from "./support";

// Runs in the page before its scripts: every text the toast and the watched
// buttons showed, in order.
export const RECORD_TEXTS = `
  window.__seen = { toast: [], button: [] };
  const record = (list, text) => { if (text && list.at(-1) !== text) list.push(text); };
  new MutationObserver(() => {
    record(window.__seen.toast, document.querySelector(".toast")?.textContent ?? "");
    for (const b of document.querySelectorAll("[data-watched]")) record(window.__seen.button, b.textContent);
  }).observe(document, { subtree: true, childList: true, characterData: true, attributes: true });
`;

type Seen = { toast: string[]; button: string[] };
export const seen = (page: Page): Promise<Seen> => page.evaluate(() => (window as unknown as { __seen: Seen }).__seen);

// Forgets what was said, so that a wait sees only what comes next.
export const forgetSeen = (page: Page): Promise<void> =>
  page.evaluate(() => void ((window as unknown as { __seen: Seen }).__seen = { toast: [], button: [] }));

// Waits for the toast to have said this.
export const toastSaid = (page: Page, text: string): Promise<unknown> =>
  eventuallyOn(page, async () => (await seen(page)).toast.includes(text), `the toast "${text}"`);

export async function lastToast(page: Page): Promise<string> {
  return (await seen(page)).toast.at(-1) ?? "";
}

// Marks a button so that its texts are recorded.
export const watchButton = (page: Page, selector: string): Promise<void> =>
  page.evaluate((s) => document.querySelector(s)?.setAttribute("data-watched", ""), selector);

// Marks the page, then waits for a new one without the mark.
export async function expectReload(page: Page, act: () => Promise<void>): Promise<void> {
  await page.evaluate(() => ((window as unknown as { __before?: boolean }).__before = true));
  await act();
  await eventually(() => page.evaluate(() => !(window as unknown as { __before?: boolean }).__before).catch(() => false), "the page to start again");
}
