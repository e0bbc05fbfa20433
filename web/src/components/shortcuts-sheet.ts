// The keyboard shortcuts sheet, built from the list the key handler reads so
// that it never goes stale.
import { $$, el, rememberFocus } from "../dom";
import { icon } from "../icons";
import { openLayer } from "../layers";
import { leave } from "../motion";
import { grouped, isMacPlatform, keyText, type SheetItem } from "../shortcuts";
import { get } from "../store";

const CLOSE_MS = 180;

let closeOpen: (() => void) | null = null;

export const shortcutsSheetOpen = (): boolean => closeOpen !== null;

export function closeShortcutsSheet(): void {
  closeOpen?.();
}

// A second call closes it, so that "?" twice puts it away.
export function toggleShortcutsSheet(list: readonly SheetItem[]): void {
  if (closeOpen) {
    closeOpen();
    return;
  }
  for (const leftover of $$(".shortcuts-sheet.is-closing, .shortcuts-scrim.is-closing")) leftover.remove();
  const mac = isMacPlatform(get().platform);
  let closed = false;
  const restoreFocus = rememberFocus();
  const close = () => {
    if (closed) return;
    closed = true;
    closeOpen = null;
    release();
    leave(CLOSE_MS, scrim, sheet);
    restoreFocus();
  };
  const scrim = el("div", { class: "shortcuts-scrim", onClick: close });
  const sheet = el(
    "div",
    { class: "shortcuts-sheet is-rising", role: "dialog", "aria-modal": "true", "aria-labelledby": "shortcuts-title" },
    el(
      "header",
      { class: "shortcuts-header" },
      el("h2", { id: "shortcuts-title", class: "shortcuts-title", text: "Keyboard shortcuts" }),
      el("button", { type: "button", class: "icon-button shortcuts-close", "aria-label": "Close", title: "Close", html: icon("close"), onClick: close }),
    ),
    el(
      "div",
      { class: "shortcuts-body" },
      grouped(list).map(({ group, items }) =>
        el(
          "section",
          { class: "shortcuts-group" },
          el("h3", { class: "shortcuts-group-title", text: group }),
          items.map((item) =>
            el("div", { class: "shortcuts-row" }, el("kbd", { class: "key", text: keyText(item, mac) }), el("span", { class: "shortcuts-label", text: item.label })),
          ),
        ),
      ),
    ),
  );
  const release = openLayer(close);
  closeOpen = close;
  document.body.append(scrim, sheet);
  sheet.querySelector<HTMLElement>(".shortcuts-close")?.focus();
}
