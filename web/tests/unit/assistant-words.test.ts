import assert from "node:assert/strict";
import { test } from "node:test";
import { action, changeWords, describe, snippetRows, type AiClient } from "../../src/panels/assistant-words";
import { listWords } from "../../src/panels/rule-words";

const client = (fields: Partial<AiClient>): AiClient => ({ id: "c", name: "C", installed: true, connected: false, staleCommand: false, unreadable: null, habits: [], ...fields });

test("where an assistant stands, and its one button", () => {
  const cases: [Partial<AiClient>, string, string | null][] = [
    [{ installed: false }, "Not installed", null],
    [{ unreadable: "line 1: expected a value", connected: true }, "Can't read its config", null],
    [{ connected: true }, "Connected", "Disconnect"],
    [{ staleCommand: true }, "Points at an older Wenlo", "Point it here"],
    [{}, "Not connected", "Connect"],
  ];
  for (const [fields, words, label] of cases) {
    assert.equal(describe(client(fields)).words, words);
    assert.equal(action(client(fields))?.label ?? null, label, words);
  }
});

test("names as a phrase, a change in words, a snippet's rows", () => {
  assert.deepEqual([[], ["Codex"], ["Codex", "Gemini CLI"], ["Claude Code", "Codex", "Gemini CLI"]].map(listWords), ["", "Codex", "Codex and Gemini CLI", "Claude Code, Codex and Gemini CLI"]);
  assert.equal(changeWords({ said: "Connected Codex.", restart: "Start a new Codex session." }), "Connected Codex. Start a new Codex session.");
  assert.equal(changeWords({ said: "Nothing to change.", restart: null }), "Nothing to change.");
  assert.deepEqual(["one", "a\nb\nc", Array(12).fill("x").join("\n")].map(snippetRows), [1, 3, 8]);
});
