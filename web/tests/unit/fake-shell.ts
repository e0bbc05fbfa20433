// A stand-in for the host's bridge: answers calls from a table of handlers
// (a missing handler rejects like an unknown command) and records every call.
import type { ShellBridge } from "../../src/shell/bridge-core";
import { EventHub } from "../../src/shell/bridge-core";

export type Answerer = (args: Record<string, unknown>) => unknown;

export interface FakeShell {
  handlers: Map<string, Answerer>;
  calls: { command: string; args: Record<string, unknown> }[];
  hub: EventHub;
  names(): string[];
}

let installed: FakeShell | null = null;

// The page keeps the bridge it found first, so there is one fake per test
// file; installing again clears its handlers, calls and listeners.
export function installFakeShell(): FakeShell {
  if (installed) {
    installed.handlers.clear();
    installed.calls.length = 0;
    installed.hub = new EventHub();
    return installed;
  }
  const fake: FakeShell = {
    handlers: new Map(),
    calls: [],
    hub: new EventHub(),
    names: () => fake.calls.map((c) => c.command),
  };
  const bridge: ShellBridge = {
    invoke: async (command, args) => {
      fake.calls.push({ command, args });
      const handler = fake.handlers.get(command);
      if (!handler) throw `Command ${command} not found`;
      return handler(args);
    },
    listen: async (event, handler) => fake.hub.listen(event, handler),
    emit: async () => undefined,
    currentWindow: () => ({ label: "main" }),
  };
  (globalThis as { window?: unknown }).window = { __WENLO_SHELL__: bridge };
  return (installed = fake);
}
