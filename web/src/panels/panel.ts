// A side panel sliding in from the right edge: the frame the task detail,
// updates and other panels draw into. It is a layer: while it is open no
// shortcut runs, and Escape closes it unless something above it is open.
import { el, type Child } from "../dom";
import { icon } from "../icons";
import { openLayer } from "../layers";

const CLOSE_MS = 180;

export interface PanelOptions {
  title: string;
  body?: Child;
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

export function openPanel({ title, body = null, className = "", container, onClose }: PanelOptions): Panel {
  const hadFocus = document.activeElement instanceof HTMLElement ? document.activeElement : null;
  const titleId = `panel-title-${++titles}`;
  const heading = el("h2", { id: titleId, class: "panel-title", text: title });
  const content = el("div", { class: "panel-body" }, body);
  let open = true;

  const close = () => {
    if (!open) return;
    open = false;
    release();
    element.classList.add("is-closing");
    setTimeout(() => element.remove(), CLOSE_MS);
    if (hadFocus?.isConnected) hadFocus.focus();
    onClose?.();
  };
  const release = openLayer(close);

  const element = el(
    "section",
    { class: `side-panel is-entering${className ? ` ${className}` : ""}`, role: "dialog", "aria-labelledby": titleId },
    el(
      "header",
      { class: "panel-header" },
      heading,
      el("button", { type: "button", class: "icon-button panel-close", title: "Close", "aria-label": "Close", html: icon("close"), onClick: close }),
    ),
    content,
  );
  (container ?? document.body).append(element);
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
