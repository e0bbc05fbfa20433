// The assistants' files as their own parsers read them: every file Wenlo
// edits is read back with smol-toml or JSON.parse and with Python's tomllib
// or json, and must hold the fixture's data with only Wenlo's entry or
// block changed. Usage: node assistants_interop.mjs <wenlo-dev>
import { execFileSync } from "node:child_process";
import { mkdtempSync, mkdirSync, readFileSync, writeFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, dirname } from "node:path";
import assert from "node:assert/strict";
import { parse as parseToml } from "smol-toml";

const wenloDev = process.argv[2];
const home = mkdtempSync(join(tmpdir(), "wenlo-interop-home-"));
const db = join(home, "wenlo.db");
const exe = "/opt/wenlo app/wenlo";
const server = "/opt/wenlo app/wenlo-mcp";
let passed = 0;
let failed = 0;

function put(rel, text) {
  mkdirSync(dirname(join(home, rel)), { recursive: true });
  writeFileSync(join(home, rel), text);
}
const read = (rel) => readFileSync(join(home, rel), "utf8");

function call(command, args) {
  const out = execFileSync(wenloDev, ["call", db, command, JSON.stringify(args), "--home", home, "--exe", exe], {
    encoding: "utf8",
    stdio: ["ignore", "pipe", "ignore"],
  });
  return JSON.parse(out);
}

// Python's reading of a file, as JSON text of its data.
function pythonRead(rel, format) {
  const script =
    format === "toml"
      ? "import sys,json,tomllib,datetime\nd=tomllib.load(open(sys.argv[1],'rb'))\nprint(json.dumps(d,default=str))"
      : "import sys,json\nprint(json.dumps(json.load(open(sys.argv[1],encoding='utf-8'))))";
  return JSON.parse(execFileSync("python3", ["-c", script, join(home, rel)], { encoding: "utf8" }));
}

// Each parser's own reading of a fixture text (they differ on details such
// as line breaks inside multi-line strings).
function pythonReadText(text, format) {
  put(`fixture.${format}`, text);
  return pythonRead(`fixture.${format}`, format);
}

// smol-toml's dates as text, the way the Python side writes them.
const plain = (v) => JSON.parse(JSON.stringify(v, (k, x) => (x && typeof x === "object" && x.toISOString ? String(x) : x)));

function check(name, fn) {
  try {
    fn();
    passed++;
  } catch (e) {
    failed++;
    console.error(`FAIL ${name}: ${e.message}`);
  }
}

// ---------------------------------------------------------------- Codex
const codex = [
  "# Codex settings, kept by hand",
  'model = "o3"  # the default',
  'approval_policy = "on-request"',
  "features = { web = true, depth = 3 }",
  'notes = """',
  "first line",
  "[not a table]",
  '"""',
  "",
  "[profiles.fast]",
  'model = "o4-mini"',
  "",
  "# my servers",
  "[mcp_servers.docs]",
  'command = "npx"',
  'args = ["-y", "docs-server"]',
  'env = { TOKEN = "secret" }',
  "",
  "[[hooks]]",
  'run = "echo one"',
  "[[hooks]]",
  'run = "echo two"',
  "",
].join("\r\n");

check("codex connect keeps data, comments and every other line", () => {
  put(".codex/config.toml", codex);
  const before = parseToml(codex);
  const change = call("connect_client", { id: "codex" });
  assert.equal(change.said, "Wenlo added in Codex, alongside docs.");
  const text = read(".codex/config.toml");
  assert.ok(text.startsWith(codex), "the old text stands unchanged before the entry");
  assert.ok(text.includes("\r\n[mcp_servers.wenlo]\r\n"), "line endings kept");
  const expected = structuredClone(plain(before));
  expected.mcp_servers.wenlo = { command: server };
  assert.deepEqual(plain(parseToml(text)), expected);
  const expectedPy = pythonReadText(codex, "toml");
  expectedPy.mcp_servers.wenlo = { command: server };
  assert.deepEqual(pythonRead(".codex/config.toml", "toml"), expectedPy);
});

check("codex disconnect gives back the file", () => {
  call("disconnect_client", { id: "codex" });
  assert.deepEqual(plain(parseToml(read(".codex/config.toml"))), plain(parseToml(codex)));
  assert.deepEqual(pythonRead(".codex/config.toml", "toml"), pythonReadText(codex, "toml"));
});

check("codex with inline servers goes through the writer and stays readable", () => {
  const inline = '# top\nmcp_servers = { docs = { command = "npx", args = ["a"] } }\n[[hooks]]\nrun = "x"\n';
  put(".codex/config.toml", inline);
  call("connect_client", { id: "codex" });
  const expected = plain(parseToml(inline));
  expected.mcp_servers.wenlo = { command: server };
  assert.deepEqual(plain(parseToml(read(".codex/config.toml"))), expected);
  assert.deepEqual(pythonRead(".codex/config.toml", "toml"), expected);
  assert.ok(read(".codex/config.toml").includes("# top"));
});

// ---------------------------------------------------------- Claude Code
check("a large .claude.json keeps its projects and servers", () => {
  const projects = {};
  for (let i = 0; i < 4000; i++)
    projects[`/home/me/src/project-${i}`] = {
      allowedTools: ["Bash(git *)", "Edit"],
      history: [{ display: `fix the ${i}th thing — “quoted” \u2028 and \\ slashes`, pastedContents: {} }],
      lastCost: i * 0.0125,
      big: 12345678901234,
    };
  const claude = { numStartups: 42, projects, mcpServers: { a: { command: "a", env: { KEY: "k" } }, b: { url: "http://x" } } };
  put(".claude.json", JSON.stringify(claude));
  const change = call("connect_client", { id: "claude-code" });
  assert.equal(change.said, "Wenlo added in Claude Code, alongside 2 other servers.");
  const expected = structuredClone(claude);
  expected.mcpServers.wenlo = { command: server };
  assert.deepEqual(JSON.parse(read(".claude.json")), expected);
  assert.deepEqual(pythonRead(".claude.json", "json"), expected);
  assert.deepEqual(Object.keys(JSON.parse(read(".claude.json")).mcpServers), ["a", "b", "wenlo"]);
});

// -------------------------------------------------------------- Gemini
check("gemini settings naming their context file", () => {
  const settings = { context: { fileName: "AGENTS.md" }, theme: "dark" };
  put(".gemini/settings.json", JSON.stringify(settings, null, 4));
  call("connect_client", { id: "gemini-cli" });
  const expected = structuredClone(settings);
  expected.mcpServers = { wenlo: { command: server } };
  assert.deepEqual(JSON.parse(read(".gemini/settings.json")), expected);
  assert.deepEqual(pythonRead(".gemini/settings.json", "json"), expected);
  put(".gemini/AGENTS.md", "# Agents\n\n\n\nkeep these three breaks");
  const habits = call("set_habits", { id: "gemini-cli", habits: ["checkFirst"] });
  assert.equal(habits.said, "Gemini CLI will follow one Wenlo habit.");
  assert.ok(read(".gemini/AGENTS.md").startsWith("# Agents\n\n\n\nkeep these three breaks\n\n<!-- wenlo:begin -->"));
});

// -------------------------------------------------------- instructions
for (const [name, text] of [
  ["with a final line break", "# Mine\n\n\n\nthree breaks above\n"],
  ["without a final line break", "# Mine\ntext"],
]) {
  check(`instructions ${name} come back whole`, () => {
    put(".claude/CLAUDE.md", text);
    call("set_habits", { id: "claude-code", habits: ["branchNames", "checkFirst"] });
    assert.ok(read(".claude/CLAUDE.md").includes("<!-- wenlo:end -->\n"));
    call("set_habits", { id: "claude-code", habits: [] });
    const after = read(".claude/CLAUDE.md");
    assert.equal(after.trimEnd(), text.trimEnd());
    assert.ok(after.startsWith(text));
  });
}

rmSync(home, { recursive: true, force: true });
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
