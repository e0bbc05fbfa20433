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

// A single-key shortcut of the main window. The handler and the help sheet
// read the same list, so the sheet never goes stale.
export interface Shortcut {
  key: string;
  group: string;
  label: string;
  run(): void;
}

// Keys handled elsewhere, listed on the help sheet only.
export interface HeldKey {
  keys: string;
  group: string;
  label: string;
}

export const HELD: readonly HeldKey[] = [
  { keys: "Mod+K", group: "Work", label: "Command palette" },
  { keys: "Mod+Shift+F", group: "Work", label: "New sticky note" },
  { keys: "Escape", group: "Help", label: "Close whatever is open" },
];

// "?" is typed with Shift on most layouts, so it is compared as it comes.
const keyOf = (key: string): string => (key === "?" ? key : key.toLowerCase());

// Ctrl, Cmd or Alt make the key the web view's or the system's.
export function match<T extends { key: string }>(event: KeyLike, list: readonly T[]): T | null {
  if (event.ctrlKey || event.metaKey || event.altKey) return null;
  const key = keyOf(event.key);
  return list.find((item) => keyOf(item.key) === key) ?? null;
}

export interface SheetItem {
  key?: string;
  keys?: string;
  group: string;
  label: string;
}

// Groups in the order they first appear: shortcuts first, then held keys.
export function grouped(list: readonly SheetItem[], held: readonly SheetItem[] = HELD): { group: string; items: SheetItem[] }[] {
  const groups = new Map<string, SheetItem[]>();
  for (const item of [...list, ...held]) {
    const items = groups.get(item.group) ?? [];
    items.push(item);
    groups.set(item.group, items);
  }
  return [...groups].map(([group, items]) => ({ group, items }));
}

// "⌘⇧F" on a Mac, "Ctrl+Shift+F" elsewhere; a single key upper-cased.
export function keyText(item: { key?: string; keys?: string }, mac: boolean): string {
  return keyNames(item.keys ?? item.key ?? "", mac).join(mac ? "" : "+");
}
