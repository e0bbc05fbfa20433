// The program's icon in the top bar's brand, from the embedded icon set.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import type { Browser } from "playwright-core";
import { launchBrowser, startHost, waitForBoot, withPage, type TestHost } from "./support";

let browser: Browser;
let host: TestHost;
before(async () => {
  [browser, host] = await Promise.all([launchBrowser(), startHost()]);
});
after(async () => {
  await browser?.close();
  await host?.stop();
});

test("the brand shows the program's icon, 26 pixels square", async () => {
  await withPage(browser, host, "brand icon", async (page) => {
    await waitForBoot(page);
    const mark = page.locator(".topbar-brand img.topbar-mark");
    await page.waitForFunction(() => (document.querySelector(".topbar-mark") as HTMLImageElement | null)?.complete);
    const drawn = await mark.evaluate((img: HTMLImageElement) => ({ natural: img.naturalWidth, width: img.getBoundingClientRect().width }));
    assert.deepEqual(drawn, { natural: 128, width: 26 });
    assert.equal(await page.locator('link[rel="icon"]').getAttribute("href"), "/icons/32x32.png");
  });
});
