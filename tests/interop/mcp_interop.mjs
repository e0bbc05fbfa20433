// wenlo-mcp against real MCP clients: the official TypeScript SDK's Client
// over stdio, and the inspector's command-line mode.
// Usage: node mcp_interop.mjs <wenlo-mcp> <mcp_interop_fixture>
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { test } from "node:test";
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StdioClientTransport } from "@modelcontextprotocol/sdk/client/stdio.js";

const [server, fixtureMaker] = process.argv.slice(2);
const here = dirname(fileURLToPath(import.meta.url));
const dir = mkdtempSync(join(tmpdir(), "wenlo-mcp-"));
process.on("exit", () => rmSync(dir, { recursive: true, force: true }));
const db = join(dir, "wenlo.db");
const fixture = JSON.parse(execFileSync(fixtureMaker, [db], { encoding: "utf8" }));

const kTools = [
  "search_work", "list_work", "get_task", "list_notes", "read_note", "list_projects", "create_project",
  "create_goal", "add_to_goal", "file_task_in_project", "branch_for_task", "create_task", "comment_on_task",
  "move_task", "project_context", "workspace_overview", "list_workspaces", "switch_workspace",
];

// Each tool with arguments that work on the fixture, and the start of what it says.
const kValidCalls = [
  ["search_work", { query: "login" }, "1 matches for login:"],
  ["list_work", { project: "Website" }, "In Website:"],
  ["get_task", { reference: "PRD-1" }, "PRD-1 Fix login"],
  ["list_notes", {}, "2 notes:"],
  ["read_note", { note: "grocery list", images: false }, "grocery list"],
  ["list_projects", {}, "Projects:"],
  ["create_project", { name: "Mobile" }, "Started Mobile."],
  ["create_goal", { name: "Launch" }, "Started the goal Launch."],
  ["add_to_goal", { goal: "Launch", project: "Mobile" }, "Mobile now counts towards Launch."],
  ["file_task_in_project", { reference: "PRD-2", project: "Mobile" }, "PRD-2 is now in Mobile."],
  ["branch_for_task", { reference: "QA-1" }, "qa-1-check-the-release"],
  ["create_task", { title: "From the SDK", project: "Mobile" }, "Filed PRD-3: From the SDK in Mobile"],
  ["comment_on_task", { reference: "PRD-1", body: "Checked with the SDK" }, "Added a comment to Fix login."],
  ["move_task", { reference: "PRD-1", column: "in progress" }, "Moved Fix login to In progress."],
  ["project_context", { project: "Website" }, "# Website\nStanding: planned"],
  ["workspace_overview", {}, "Workspace: Home"],
  ["list_workspaces", {}, "2 workspaces on this machine:"],
  ["switch_workspace", { follow_app: true }, "Following the app again: reading Home"],
];

// The first required argument left out, and the question asked.
const kMissing = [
  ["search_work", {}, "Give me something to search for."],
  ["get_task", {}, "Which task?"],
  ["read_note", {}, "Which note?"],
  ["create_project", {}, "What should the project be called?"],
  ["create_goal", {}, "What should the goal be called?"],
  ["add_to_goal", { project: "Website" }, "Which goal?"],
  ["file_task_in_project", {}, "Which task?"],
  ["branch_for_task", {}, "Which task?"],
  ["create_task", {}, "A task needs a title."],
  ["comment_on_task", { reference: "PRD-1" }, "What should the comment say?"],
  ["move_task", { reference: "PRD-1" }, "Which column?"],
  ["project_context", {}, "Which project?"],
];

test("the SDK client lists, calls and pings, and the server ends cleanly", async () => {
  const transport = new StdioClientTransport({ command: server, args: [db], stderr: "pipe" });
  const client = new Client({ name: "wenlo-interop", version: "1.0.0" });
  const errors = [];
  client.onerror = (e) => errors.push(e);
  await client.connect(transport);
  assert.deepEqual(client.getServerVersion(), { name: "wenlo", version: "0.1.2" });

  const { tools } = await client.listTools();
  assert.deepEqual(tools.map((t) => t.name), kTools);

  for (const [name, args, start] of kValidCalls) {
    const result = await client.callTool({ name, arguments: args });
    assert.equal(result.isError, undefined, `${name}: ${JSON.stringify(result)}`);
    assert.equal(result.content[0].type, "text");
    assert.ok(result.content[0].text.startsWith(start), `${name}: ${result.content[0].text}`);
  }
  for (const [name, args, question] of kMissing) {
    const result = await client.callTool({ name, arguments: args });
    assert.deepEqual(result, { content: [{ type: "text", text: question }], isError: true }, name);
  }

  const note = await client.callTool({ name: "read_note", arguments: { note: fixture.noteId } });
  assert.equal(note.content.length, 3);
  assert.ok(note.content[0].text.startsWith("Groceries\n"));
  assert.deepEqual(note.content.slice(1), [
    { type: "image", data: fixture.pictures[0], mimeType: "image/png" },
    { type: "image", data: fixture.pictures[1], mimeType: "image/jpeg" },
  ]);

  assert.deepEqual(await client.ping(), {});
  const child = transport._process;
  await client.close();
  assert.equal(child.exitCode, 0);
  assert.deepEqual(errors, []);
});

function inspector(...args) {
  const bin = join(here, "node_modules", ".bin", "mcp-inspector");
  const out = execFileSync(bin, ["--cli", server, db, ...args], {
    encoding: "utf8",
    env: { ...process.env, MCP_CATALOG_PATH: join(dir, "catalog.json") },
    timeout: 60000,
  });
  return JSON.parse(out);
}

test("the inspector's command-line mode lists and calls tools", () => {
  const listed = inspector("--method", "tools/list");
  assert.deepEqual(listed.tools.map((t) => t.name), kTools);
  const called = inspector("--method", "tools/call", "--tool-name", "get_task", "--tool-arg", "reference=QA-1");
  assert.deepEqual(called.content, [
    { type: "text", text: "QA-1 Check the release\nColumn: To do\nPriority: none\n" },
  ]);
  // A tool's refusal reaches the inspector as a tool result marked as an error.
  assert.throws(
    () => inspector("--method", "tools/call", "--tool-name", "get_task"),
    (e) => /"code":"tool_is_error"/.test(`${e.stdout}${e.stderr}`),
  );
});
