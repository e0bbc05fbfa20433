// Runs the browser suites: each tests/browser/*.test.ts is bundled for node
// and run by node's test runner, at most two files at once, against the test
// host named by --host and Debian's Chromium. Failures leave screenshots in
// <out>/failures. A file's time limit only ends a run that hangs: on a busy
// machine a whole file of the sanitizer build's host takes minutes.
//   node build/browser.mjs --host <wenlo-webhost> --out <folder> [files...]
import { spawnSync } from "node:child_process";
import { readdirSync, rmSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import * as esbuild from "esbuild";
import { bundleTests } from "./test-bundles.mjs";

const web = resolve(dirname(fileURLToPath(import.meta.url)), "..");
const flag = (name) => {
  const at = process.argv.indexOf(name);
  return at > 0 ? process.argv[at + 1] : undefined;
};
const host = resolve(flag("--host") ?? "");
const out = resolve(flag("--out") ?? join(web, "..", "build", "web-browser"));
const only = process.argv.slice(2).filter((a, i, all) => !a.startsWith("--") && !all[i - 1]?.startsWith("--"));
// Bundled next to node_modules, so that playwright-core resolves from there.
const bundles = join(web, "node_modules", ".wenlo-browser-tests");

const tests = readdirSync(join(web, "tests/browser"))
  .filter((f) => f.endsWith(".test.ts"))
  .filter((f) => only.length === 0 || only.some((o) => f.startsWith(o)));

const files = await bundleTests(web, "tests/browser", tests, bundles);
rmSync(join(out, "failures"), { recursive: true, force: true });
// The toolkit, the keys, the files section and the task sections, exposed to pages that tests drive directly.
for (const name of ["toolkit", "keys", "attachments", "detail-sections"]) {
  await esbuild.build({
    absWorkingDir: web,
    entryPoints: [`tests/browser/harness/${name}.ts`],
    outfile: join(bundles, `${name}-harness.js`),
    bundle: true,
    format: "iife",
    target: "chrome110",
    logLevel: "warning",
  });
}

const run = spawnSync(
  process.execPath,
  ["--enable-source-maps", "--test", "--test-concurrency=2", "--test-timeout=600000", "--test-reporter=spec", ...files],
  {
    stdio: "inherit",
    env: {
      ...process.env,
      WENLO_WEBHOST: host,
      WENLO_BROWSER_FAILURES: join(out, "failures"),
      WENLO_TOOLKIT_HARNESS: join(bundles, "toolkit-harness.js"),
      WENLO_KEYS_HARNESS: join(bundles, "keys-harness.js"),
      WENLO_DETAIL_SECTIONS_HARNESS: join(bundles, "detail-sections-harness.js"),
      WENLO_ATTACHMENTS_HARNESS: join(bundles, "attachments-harness.js"),
    },
  },
);
process.exit(run.status ?? 1);
