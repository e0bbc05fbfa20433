// Runs the front-end's benchmarks: each bench/*.bench.ts is bundled for node
// and run one after another against the host named by --host and Debian's
// Chromium. Each prints its own table.
//   node build/bench.mjs --host <wenlo-webhost> [names...]
import { spawnSync } from "node:child_process";
import { readdirSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { bundleTests } from "./test-bundles.mjs";

const web = resolve(dirname(fileURLToPath(import.meta.url)), "..");
const at = process.argv.indexOf("--host");
const host = at > 0 ? resolve(process.argv[at + 1]) : "";
const only = process.argv.slice(2).filter((a, i, all) => !a.startsWith("--") && !all[i - 1]?.startsWith("--"));
// Bundled next to node_modules, so that playwright-core resolves from there.
const bundles = join(web, "node_modules", ".wenlo-bench");

const benches = readdirSync(join(web, "bench"))
  .filter((f) => f.endsWith(".bench.ts"))
  .filter((f) => only.length === 0 || only.some((o) => f.startsWith(o)));

for (const file of await bundleTests(web, "bench", benches, bundles)) {
  const run = spawnSync(process.execPath, ["--enable-source-maps", file], { stdio: "inherit", env: { ...process.env, WENLO_WEBHOST: host } });
  if (run.status !== 0) process.exit(run.status ?? 1);
}
