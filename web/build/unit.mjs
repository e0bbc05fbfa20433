// Runs the pure modules' tests: each tests/unit/*.test.ts is bundled by
// esbuild for node, then node's own test runner runs them.
//   node build/unit.mjs [--out <folder>]
import { spawnSync } from "node:child_process";
import { readdirSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { bundleTests } from "./test-bundles.mjs";

const web = resolve(dirname(fileURLToPath(import.meta.url)), "..");
const outFlag = process.argv.indexOf("--out");
const out = resolve(outFlag > 0 ? process.argv[outFlag + 1] : join(web, "node_modules", ".wenlo-unit-tests"));
const tests = readdirSync(join(web, "tests/unit")).filter((f) => f.endsWith(".test.ts"));

const files = await bundleTests(web, "tests/unit", tests, out);
const run = spawnSync(process.execPath, ["--enable-source-maps", "--test", "--test-reporter=spec", ...files], { stdio: "inherit" });
process.exit(run.status ?? 1);
