// tsc --noEmit over the sources and tests, with a closing line either way.
import { spawnSync } from "node:child_process";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const web = resolve(dirname(fileURLToPath(import.meta.url)), "..");
const started = Date.now();
const run = spawnSync(join(web, "node_modules/.bin/tsc"), ["--noEmit", "-p", web], { stdio: "inherit" });
const ms = Date.now() - started;
console.log(run.status === 0 ? `tsc --noEmit: no type errors (${ms} ms)` : `tsc --noEmit: type errors found (${ms} ms)`);
process.exit(run.status ?? 1);
