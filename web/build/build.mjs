// Builds the front-end: content-hashed bundles with source maps and the pages
// that name them, then (with --table) the C++ asset table the programs embed.
//   node build/build.mjs --out <folder> [--table <file.cpp>]
import { createHash } from "node:crypto";
import { mkdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { basename, dirname, join, relative, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import * as esbuild from "esbuild";
import { writeAssetTable } from "./asset-table.mjs";
import { ICONS, iconPng } from "./icon.mjs";

const web = resolve(dirname(fileURLToPath(import.meta.url)), "..");
const args = Object.fromEntries(
  process.argv.slice(2).flatMap((a, i, all) => (a.startsWith("--") ? [[a.slice(2), all[i + 1]]] : [])),
);
const out = resolve(args.out ?? join(web, "dist"));
const site = join(out, "site");

// Each page names its style sheets, its deferred scripts, and its blocking
// pre-paint script (external, so the policy needs no inline hash).
const pages = [
  { file: "index.html", styles: ["main", "motion"], scripts: ["main"], prepaint: "theme" },
  { file: "sticky.html", styles: ["motion", "sticky"], scripts: ["sticky"] },
];

const entryPoints = {
  main: "src/main.ts",
  theme: "src/theme-boot.ts",
  "main.css": "src/styles/main.css",
  "motion.css": "src/styles/motion.css",
  sticky: "sticky/main.ts",
  "sticky.css": "sticky/sticky.css",
};

const integrity = (bytes) => "sha256-" + createHash("sha256").update(bytes).digest("base64");

async function bundle() {
  rmSync(out, { recursive: true, force: true });
  const result = await esbuild.build({
    absWorkingDir: web,
    entryPoints: Object.entries(entryPoints).map(([name, file]) => ({ in: file, out: name.replace(/\.css$/, "") })),
    outdir: join(site, "assets"),
    entryNames: "[name]-[hash]",
    bundle: true,
    format: "iife",
    target: ["chrome110", "safari16"],
    minify: true,
    sourcemap: "linked",
    sourcesContent: true,
    legalComments: "none",
    metafile: true,
    logLevel: "warning",
  });
  // The page-side bridges of the hosts (the loopback test host, the desktop
  // window): injected by their host, never part of the pages.
  for (const name of ["webhost-bridge", "webkit-bridge"]) {
    await esbuild.build({
      absWorkingDir: web,
      entryPoints: [`src/shell/${name}.ts`],
      outfile: join(out, "shell", `${name}.js`),
      bundle: true,
      format: "iife",
      target: ["chrome110", "safari16"],
      minify: true,
      logLevel: "warning",
    });
  }
  return result.metafile;
}

function outputsByName(metafile) {
  const names = new Map();
  for (const [file, info] of Object.entries(metafile.outputs)) {
    if (!info.entryPoint) continue;
    const name = basename(file).replace(/-[A-Z0-9]{8}\.(js|css)$/, ".$1");
    names.set(name, "/" + relative(site, resolve(web, file)).split("\\").join("/"));
  }
  return names;
}

function writePages(names) {
  const url = (name) => {
    const found = names.get(name);
    if (!found) throw new Error(`no bundle named ${name}`);
    return found;
  };
  const script = (name, attrs) => {
    const path = url(`${name}.js`);
    const hash = integrity(readFileSync(join(site, path)));
    return `<script ${attrs}src="${path}" integrity="${hash}"></script>`;
  };
  for (const page of pages) {
    const template = readFileSync(join(web, "src/pages", page.file), "utf8");
    const html = template
      .replace("<!-- @styles -->", page.styles.map((s) => `<link rel="stylesheet" href="${url(`${s}.css`)}" />`).join("\n    "))
      .replace("<!-- @scripts -->", page.scripts.map((s) => script(s, "defer ")).join("\n    "))
      .replace("<!-- @prepaint -->", page.prepaint ? script(page.prepaint, "") : "");
    writeFileSync(join(site, page.file), html);
  }
}

// The program's icon set, under fixed paths both programs and the pages know.
function writeIcons() {
  for (const [path, size] of Object.entries(ICONS)) {
    const file = join(site, path);
    mkdirSync(dirname(file), { recursive: true });
    writeFileSync(file, iconPng(size));
  }
}

const metafile = await bundle();
writePages(outputsByName(metafile));
writeIcons();
if (args.table) {
  mkdirSync(dirname(resolve(args.table)), { recursive: true });
  writeAssetTable({ site, shell: join(out, "shell"), file: resolve(args.table) });
}
console.log(`web: built ${pages.length} page(s) into ${relative(process.cwd(), site) || "."}`);
