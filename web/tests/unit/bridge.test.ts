import assert from "node:assert/strict";
import { describe, test } from "node:test";
import { EventHub, unwrap } from "../../src/shell/bridge-core";

describe("the bridge's events", () => {
  test("an event that arrives before its listener is kept for it, in order", () => {
    const hub = new EventHub();
    hub.deliver("connectors-repointed", [{ name: "Codex" }]);
    hub.deliver("sync-status", { state: "ok" });
    hub.deliver("connectors-repointed", []);
    const seen: unknown[] = [];
    hub.listen("connectors-repointed", (p) => seen.push(p));
    assert.deepEqual(seen, [[{ name: "Codex" }], []]);
    // Handed over once: a second listener does not get them again.
    const late: unknown[] = [];
    hub.listen("connectors-repointed", (p) => late.push(p));
    assert.deepEqual(late, []);
    // The other event is still waiting for its own listener.
    const status: unknown[] = [];
    hub.listen("sync-status", (p) => status.push(p));
    assert.deepEqual(status, [{ state: "ok" }]);
  });

  test("listeners get live events until they stop, and one failing does not stop the others", () => {
    const hub = new EventHub();
    const seen: unknown[] = [];
    const originalError = console.error;
    console.error = () => undefined;
    try {
      hub.listen("store-changed", () => {
        throw new Error("broken screen");
      });
      const stop = hub.listen("store-changed", (p) => seen.push(p));
      hub.deliver("store-changed", null);
      stop();
      hub.deliver("store-changed", {});
    } finally {
      console.error = originalError;
    }
    assert.deepEqual(seen, [null]);
  });

  test("the buffer is bounded", () => {
    const hub = new EventHub();
    for (let i = 0; i < 100; i++) hub.deliver("presence", i);
    const seen: unknown[] = [];
    hub.listen("presence", (p) => seen.push(p));
    assert.equal(seen.length, 64);
    assert.equal(seen.at(-1), 99);
  });
});

test("envelopes: the value, the command's record, or the shell's text", () => {
  assert.equal(unwrap({ ok: true, value: 3 }), 3);
  assert.throws(() => unwrap({ ok: false, error: { code: "invalid", message: "m" } }), (e) => (e as { code: string }).code === "invalid");
  assert.throws(() => unwrap({ ok: false, error: "Command x not found" }), (e) => e === "Command x not found");
});
