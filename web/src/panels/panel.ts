// A side panel sliding in from the right edge, or a modal one over a scrim:
// the frame the task detail, updates and other panels draw into. It is a
// layer: while it is open no shortcut runs, and Escape closes it unless
// something above it is open.
import { el, type Child } from "../dom";
import { icon } from "../icons";
import { openLayer } from "../layers";
import { closeAway } from "../motion";

const CLOSE_MS = 180;

export interface PanelOptions {
  title: string;
  // What a screen reader announces, when it is not the heading.
  label?: string;
  body?: Child;
  // Controls in the header, before the close button.
  actions?: Child;
  // A dialog in the middle of the window over a scrim that closes it,
  // rather than a panel at the right edge.
  modal?: boolean;
  // An extra class for the panel's own styles ("detail-panel").
  className?: string;
  // Where the panel goes; the page's body unless given (the detail panel
  // lives beside the view content).
  container?: HTMLElement;
  onClose?: () => void;
}

export interface Panel {
  element: HTMLElement;
  body: HTMLElement;
  setTitle(title: string): void;
  close(): void;
  readonly isOpen: boolean;
}

let titles = 0;

export function openPanel({ title, label, body = null, actions = null, modal = false, className = "", container, onClose }: PanelOptions): Panel {
  const hadFocus = document.activeElement instanceof HTMLElement ? document.activeElement : null;
  const titleId = `panel-title-${++titles}`;
  const heading = el("h2", { id: titleId, class: "panel-title", text: title });
  const content = el("div", { class: "panel-body" }, body);
  let open = true;

  const close = () => {
    if (!open) return;
    open = false;
    release();
    closeAway(scrim ? [scrim, element] : [element], CLOSE_MS);
    if (hadFocus?.isConnected) hadFocus.focus();
    onClose?.();
  };
  const release = openLayer(close);

  const scrim = modal ? el("div", { class: "panel-scrim", onClick: close }) : null;
  const frame = modal ? "modal-panel is-rising" : "side-panel is-entering";
  const element = el(
    "section",
    {
      class: `${frame}${className ? ` ${className}` : ""}`,
      role: "dialog",
      "aria-modal": modal ? "true" : null,
      "aria-label": label ?? null,
      "aria-labelledby": label ? null : titleId,
    },
    el(
      "header",
      { class: "panel-header" },
      heading,
      actions,
      el("button", { type: "button", class: "icon-button panel-close", title: "Close", "aria-label": "Close", html: icon("close"), onClick: close }),
    ),
    content,
  );
  (container ?? document.body).append(...(scrim ? [scrim, element] : [element]));
  requestAnimationFrame(() => element.querySelector<HTMLElement>(".panel-close")?.focus());

  return {
    element,
    body: content,
    setTitle: (text) => void (heading.textContent = text),
    close,
    get isOpen() {
      return open;
    },
  };
}
