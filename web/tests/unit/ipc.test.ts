import assert from "node:assert/strict";
import { describe, test } from "node:test";
import { call, isDesktop, reportError, toWenloError, WenloError } from "../../src/ipc";
import { installFakeShell } from "./fake-shell";

describe("rejections become WenloError", () => {
  const cases: { name: string; rejected: unknown; code: string; message: string; user: boolean; missing: boolean }[] = [
    { name: "a command's record", rejected: { code: "conflict", message: "That cycle is already finished." }, code: "conflict", message: "That cycle is already finished.", user: true, missing: false },
    { name: "invalid", rejected: { code: "invalid", message: "A task needs a title." }, code: "invalid", message: "A task needs a title.", user: true, missing: false },
    { name: "forbidden", rejected: { code: "forbidden", message: "not permitted: x" }, code: "forbidden", message: "not permitted: x", user: true, missing: false },
    { name: "not-found", rejected: { code: "not-found", message: "task not found" }, code: "not-found", message: "task not found", user: false, missing: true },
    { name: "database-error", rejected: { code: "database-error", message: "database error: locked" }, code: "database-error", message: "database error: locked", user: false, missing: false },
    { name: "the shell's plain text", rejected: "missing field `message` in log_js_error", code: "internal", message: "missing field `message` in log_js_error", user: false, missing: false },
    { name: "an Error without a code", rejected: new TypeError("Failed to fetch"), code: "internal", message: "Failed to fetch", user: false, missing: false },
    { name: "a record with only a message", rejected: { message: "cancelled" }, code: "internal", message: "cancelled", user: false, missing: false },
    { name: "nothing at all", rejected: undefined, code: "internal", message: "undefined", user: false, missing: false },
  ];
  for (const c of cases) {
    test(c.name, () => {
      const error = toWenloError(c.rejected);
      assert.ok(error instanceof WenloError && error instanceof Error);
      assert.equal(error.name, "WenloError");
      assert.deepEqual([error.code, error.message, error.isUserError, error.isMissing], [c.code, c.message, c.user, c.missing]);
    });
  }
});

describe("call", () => {
  test("without a shell it fails as internal, and isDesktop says so", async () => {
    assert.equal(isDesktop(), false);
    await assert.rejects(call("bootstrap"), (e: WenloError) => e.code === "internal");
  });

  test("sends an empty record by default and answers the value", async () => {
    const shell = installFakeShell();
    shell.handlers.set("get_setting", (args) => (args.key === "theme" ? "dark" : null));
    shell.handlers.set("bootstrap", () => ({ ok: 1 }));
    assert.equal(isDesktop(), true);
    assert.deepEqual(await call("bootstrap"), { ok: 1 });
    assert.equal(await call("get_setting", { key: "theme" }), "dark");
    assert.deepEqual(shell.calls[0], { command: "bootstrap", args: {} });
  });

  test("an unknown command rejects with the shell's text as an internal error", async () => {
    installFakeShell();
    await assert.rejects(call("no_such_command"), (e: WenloError) => e.code === "internal" && e.message === "Command no_such_command not found");
  });
});

describe("reportError", () => {
  test("sends the context and the stack, and never raises when logging fails", async () => {
    const shell = installFakeShell();
    const originalError = console.error;
    console.error = () => undefined;
    try {
      const error = new Error("boom");
      reportError("board.move", error);
      reportError("view.run", "plain text");
      reportError("bootstrap", { toString: () => { throw new Error("unprintable"); } });
      await new Promise((r) => setTimeout(r, 0));
    } finally {
      console.error = originalError;
    }
    const logged = shell.calls.filter((c) => c.command === "log_js_error").map((c) => c.args);
    assert.equal(logged.length, 2);
    assert.equal(logged[0]!.context, "board.move");
    assert.match(String(logged[0]!.message), /^Error: boom\n\s+at /);
    assert.deepEqual(logged[1], { context: "view.run", message: "plain text" });
  });
});
