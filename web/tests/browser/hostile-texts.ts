// Texts a user, an import or another device may put anywhere a name or title
// goes. Every screen draws each of them as text: the text reads back
// unchanged, no element is made from it, and the flag that any payload would
// set stays unset.
import assert from "node:assert/strict";
import type { Locator, Page } from "playwright-core";

export const FLAG = "__wenloPwned";

export const HOSTILE_TEXTS: string[] = [
  `<img src=x onerror="window.${FLAG}=1">`,
  `<script>window.${FLAG}=1</script>`,
  `"><svg onload=window.${FLAG}=1>`,
  `<iframe srcdoc="<script>parent.${FLAG}=1</script>"></iframe>`,
  `<a href="javascript:window.${FLAG}=1">click</a>`,
  `&lt;b&gt;not bold&lt;/b&gt; &amp;`,
  `' onmouseover='window.${FLAG}=1`,
  `{{constructor.constructor('window.${FLAG}=1')()}}`,
];

// Call before the page loads: counts the policy's refusals, which would show
// an attempt even where the policy stopped it.
export const WATCH_VIOLATIONS = `
  window.__wenloViolations = 0;
  document.addEventListener("securitypolicyviolation", () => { window.__wenloViolations += 1; });
`;

export async function expectDrawnAsText(page: Page, where: Locator, text: string): Promise<void> {
  assert.equal(await where.textContent(), text);
  const made = await where.evaluate((node) => node.querySelectorAll("img, script, svg:not(.icon), iframe, a[href]").length);
  assert.equal(made, 0, `markup made from ${JSON.stringify(text)}`);
  await expectNoPayloadRan(page);
}

export async function expectNoPayloadRan(page: Page): Promise<void> {
  const [flag, violations] = await page.evaluate(
    (name) => [(window as unknown as Record<string, unknown>)[name], (window as unknown as { __wenloViolations?: number }).__wenloViolations ?? 0],
    FLAG,
  );
  assert.equal(flag, undefined, "a payload ran");
  assert.equal(violations, 0, "a payload tried to run");
}
