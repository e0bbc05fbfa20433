// Puts the files section on the page's window so that browser tests can
// mount it for any task or project, as the detail panel would: on a stage
// that forwards every paste to it. Toasts are written down in window.toasts.
import { attachments } from "../../../src/panels/detail/attachments";
import { api } from "../../../src/ipc";
import * as store from "../../../src/store";
import type { AttachmentKind } from "../../../src/types";

const toasts: string[] = [];

function stage(): HTMLElement {
  let found = document.getElementById("files-stage");
  if (!found) {
    found = document.createElement("div");
    found.id = "files-stage";
    found.className = "side-panel";
    found.tabIndex = -1;
    document.body.append(found);
  }
  return found;
}

let forward: ((event: ClipboardEvent) => void) | null = null;

// A new section replaces the one on the stage, as opening another task does.
function mount(kind: AttachmentKind, targetId: string): void {
  const section = attachments(kind, targetId, { toast: (text) => toasts.push(text) });
  const at = stage();
  if (forward) at.removeEventListener("paste", forward);
  forward = section.onPaste;
  at.addEventListener("paste", forward);
  at.replaceChildren(el("div", "panel-body", section.element));
}

function el(tag: string, className: string, child: Node): HTMLElement {
  const node = document.createElement(tag);
  node.className = className;
  node.append(child);
  return node;
}

Object.assign(window, { files: { mount, toasts, api, store } });
