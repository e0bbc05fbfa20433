// The main window's keys: the palette key, the single-key shortcuts and the
// guards in front of them. Escape is the stack of open layers' (it closes the
// top one); while any layer is open no shortcut runs.
import { defaultActions, paletteEntries, shortcutList, type Actions, type Hooks } from "./actions";
import { onContextMenu } from "./components/context-menu";
import { closePalette, openPalette, paletteOpen } from "./components/palette";
import { shortcutsSheetOpen, toggleShortcutsSheet } from "./components/shortcuts-sheet";
import { toast as showToast, type Toast } from "./components/toast";
import { layersOpen } from "./layers";
import { isTyping, match, type KeyLike, type Shortcut } from "./shortcuts";

export interface KeyState {
  palette: boolean;
  sheet: boolean;
  layers: boolean;
  typing: boolean;
}

export type KeyRoute =
  | { kind: "open-palette" }
  | { kind: "close-palette" }
  | { kind: "close-sheet" }
  | { kind: "run"; shortcut: Shortcut }
  | { kind: "swallow" }
  | { kind: "pass" };

const isPaletteKey = (event: KeyLike) => (event.ctrlKey || event.metaKey) && !event.altKey && event.key.toLowerCase() === "k";

// What a key press means here, in order: the palette key, the sheet's own
// "?", the open layers, the text fields, then the shortcut list.
export function routeKey(event: KeyLike, state: KeyState, list: readonly Shortcut[]): KeyRoute {
  if (isPaletteKey(event)) {
    if (state.palette) return { kind: "close-palette" };
    // Drawn under a question dialog, the palette would be out of reach.
    return state.layers ? { kind: "swallow" } : { kind: "open-palette" };
  }
  if (state.sheet && !state.typing && match(event, list)?.key === "?") return { kind: "close-sheet" };
  if (state.layers || state.typing) return { kind: "pass" };
  const shortcut = match(event, list);
  return shortcut ? { kind: "run", shortcut } : { kind: "pass" };
}

export interface KeyControls {
  onKeyDown(event: KeyboardEvent): void;
  onContextMenu(event: MouseEvent): void;
  openPalette(): void;
  toggleShortcuts(): void;
}

// One key map answers a page: a later install (a rebuilt frame, a test
// harness) retires the one before, whichever copy of this module it came from.
const OWNER = "data-key-map";
let installs = 0;

function claimPage(): () => boolean {
  const id = `${Date.now().toString(36)}-${++installs}-${Math.random().toString(36).slice(2)}`;
  document.documentElement.setAttribute(OWNER, id);
  return () => document.documentElement.getAttribute(OWNER) === id;
}

// The keyboard and context-menu handlers for the document, with the frame's
// actions over the defaults. The answer lets the top bar open the palette
// and the sheet too.
export function installKeys(actions: Partial<Actions> = {}, toast: Toast = showToast): KeyControls {
  const owns = claimPage();
  const hooks: Hooks = {
    ...defaultActions(),
    ...actions,
    openPalette: () =>
      openPalette({ commands: paletteEntries(hooks), onOpenIssue: (id) => hooks.openIssue(id), deepSearch: (query) => hooks.deepSearch(query) }),
    toggleShortcuts: () => toggleShortcutsSheet(shortcutList(hooks)),
  };

  const onKeyDown = (event: KeyboardEvent) => {
    if (!owns() || event.isComposing || event.defaultPrevented) return;
    const state = { palette: paletteOpen(), sheet: shortcutsSheetOpen(), layers: layersOpen(), typing: isTyping(event.target) };
    const route = routeKey(event, state, shortcutList(hooks));
    if (route.kind === "pass") return;
    event.preventDefault();
    if (route.kind === "open-palette") hooks.openPalette();
    else if (route.kind === "close-palette") closePalette();
    else if (route.kind === "close-sheet") hooks.toggleShortcuts();
    else if (route.kind === "run") route.shortcut.run();
  };
  const onMenu = (event: MouseEvent) => {
    if (owns()) onContextMenu(event, { actions: hooks, toast });
  };
  return { onKeyDown, onContextMenu: onMenu, openPalette: hooks.openPalette, toggleShortcuts: hooks.toggleShortcuts };
}
