// Where an assistant stands, and what its one button would do.

export interface AiClient {
  id: string;
  name: string;
  installed: boolean;
  connected: boolean;
  staleCommand: boolean;
  unreadable?: string | null;
  configPath?: string | null;
  instructionsPath?: string | null;
  habits: string[];
}

export type Tone = "absent" | "stuck" | "on" | "stale" | "off";

// Not installed is not a failure and never looks like one.
export function describe(client: AiClient): { words: string; tone: Tone } {
  if (!client.installed) return { words: "Not installed", tone: "absent" };
  if (client.unreadable) return { words: "Can't read its config", tone: "stuck" };
  if (client.connected) return { words: "Connected", tone: "on" };
  if (client.staleCommand) return { words: "Points at an older Wenlo", tone: "stale" };
  return { words: "Not connected", tone: "off" };
}

// An unreadable configuration gets no button: it would only be refused.
export function action(client: AiClient): { label: string; kind: "connect" | "disconnect" } | null {
  if (!client.installed || client.unreadable) return null;
  if (client.connected) return { label: "Disconnect", kind: "disconnect" };
  return { label: client.staleCommand ? "Point it here" : "Connect", kind: "connect" };
}

export const FORMS: [string, string, string][] = [
  ["json", "Most apps", "Claude Desktop, Gemini, Cursor, Windsurf, Zed — anything with an mcpServers block"],
  ["toml", "Codex", "And anything else configured in TOML"],
  ["cli", "From a terminal", "Claude Code and other command-line clients"],
  ["command", "Just the path", "For a box that only asks for a command"],
];

export const snippetRows = (text: string): number => Math.min(8, Math.max(1, text.split("\n").length));

// What a change says: what changed, then what is left to do.
export const changeWords = (change: { said: string; restart?: string | null }): string => (change.restart ? `${change.said} ${change.restart}` : change.said);
