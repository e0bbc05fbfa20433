// Bundles test files for node's test runner: one .mjs per test, with inline
// source maps, packages left to node_modules.
import { rmSync } from "node:fs";
import { join } from "node:path";
import * as esbuild from "esbuild";

// Bundles web/<folder>/<file> for each file into outdir; answers the bundles' paths.
export async function bundleTests(web, folder, files, outdir) {
  rmSync(outdir, { recursive: true, force: true });
  await esbuild.build({
    absWorkingDir: web,
    entryPoints: files.map((f) => `${folder}/${f}`),
    outdir,
    outExtension: { ".js": ".mjs" },
    bundle: true,
    platform: "node",
    format: "esm",
    target: "node20",
    sourcemap: "inline",
    packages: "external",
    logLevel: "warning",
  });
  return files.map((f) => join(outdir, f.replace(/\.ts$/, ".mjs")));
}
