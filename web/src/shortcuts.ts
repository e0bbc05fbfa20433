// Keyboard shortcuts written once as "Mod+Shift+K": "Mod" is Command on a Mac
// and Ctrl elsewhere. Key names are shown the platform's way; the platform
// comes from the body class that `bootstrap` named.

export interface KeyLike {
  key: string;
  ctrlKey: boolean;
  metaKey: boolean;
  shiftKey: boolean;
  altKey: boolean;
}

interface Combo {
  key: string;
  mod: boolean;
  shift: boolean;
  alt: boolean;
}

function parse(shortcut: string): Combo {
  const parts = shortcut.split("+");
  const key = parts.pop() ?? "";
  const has = (name: string) => parts.includes(name);
  return { key: key.toLowerCase(), mod: has("Mod"), shift: has("Shift"), alt: has("Alt") };
}

export function matches(event: KeyLike, shortcut: string, mac: boolean): boolean {
  const combo = parse(shortcut);
  const mod = mac ? event.metaKey : event.ctrlKey;
  const other = mac ? event.ctrlKey : event.metaKey;
  return (
    event.key.toLowerCase() === combo.key &&
    mod === combo.mod &&
    !other &&
    event.shiftKey === combo.shift &&
    event.altKey === combo.alt
  );
}

const MAC_NAMES: Record<string, string> = { Mod: "⌘", Shift: "⇧", Alt: "⌥", Enter: "↩", Escape: "Esc" };
const OTHER_NAMES: Record<string, string> = { Mod: "Ctrl", Shift: "Shift", Alt: "Alt", Enter: "Enter", Escape: "Esc" };

// The words of a shortcut's keys, one per key, as the platform writes them.
export function keyNames(shortcut: string, mac: boolean): string[] {
  const names = mac ? MAC_NAMES : OTHER_NAMES;
  return shortcut.split("+").map((part) => names[part] ?? (part.length === 1 ? part.toUpperCase() : part));
}

export const isMacPlatform = (platform: string | undefined): boolean => platform === "platform-mac";

// Typing in a field owns its keys: single-key shortcuts stand back.
export function isTyping(target: EventTarget | null): boolean {
  if (!target || typeof (target as Element).closest !== "function") return false;
  const element = target as HTMLElement;
  return element.isContentEditable || element.closest("input, textarea, select, [contenteditable='true']") !== null;
}
