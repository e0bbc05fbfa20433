// The right mouse button: the web view's own menu only in editable fields
// (pasting and spelling live there), the task menu on a board card, and
// nothing elsewhere (the web view's menu offers Reload, which loses work).
import type { Actions } from "../actions";
import { deleteIssue } from "../actions/tasks";
import { disposables } from "../disposables";
import { $$, el, rememberFocus } from "../dom";
import { icon } from "../icons";
import { api, reportError } from "../ipc";
import { openLayer } from "../layers";
import { leave } from "../motion";
import { issueById, reference, upsertIssue } from "../store";
import type { Issue } from "../types";
import { refreshView } from "../views/navigation";
import type { Toast } from "./toast";

const CLOSE_MS = 160;
const EDGE = 8;

export interface CardMenuDeps {
  actions: Actions;
  toast: Toast;
}

export function isEditableTarget(target: EventTarget | null): boolean {
  if (!(target instanceof Element)) return false;
  const field = target.closest<HTMLElement>("input, textarea, [contenteditable='' i], [contenteditable='true' i]");
  if (!field) return false;
  if (field instanceof HTMLInputElement || field instanceof HTMLTextAreaElement) return !field.disabled && !field.readOnly;
  return true;
}

export function onContextMenu(event: MouseEvent, deps: CardMenuDeps): void {
  if (isEditableTarget(event.target)) return;
  event.preventDefault();
  const card = event.target instanceof Element ? event.target.closest<HTMLElement>(".board .card[data-issue-id]") : null;
  const issue = card ? issueById(card.dataset.issueId) : null;
  if (issue) openCardMenu(issue, event.clientX, event.clientY, deps);
}

let closeOpen: (() => void) | null = null;

export const cardMenuOpen = (): boolean => closeOpen !== null;

interface Entry {
  id: string;
  label: string;
  icon: string;
  danger?: boolean;
  run(): void;
}

function entries(issue: Issue, deps: CardMenuDeps): Entry[] {
  const list: Entry[] = [
    { id: "open", label: "Open", icon: "edit", run: () => deps.actions.openIssue(issue.id) },
    { id: "copy", label: "Copy reference", icon: "template", run: () => void copyReference(issue, deps) },
    { id: "archive", label: issue.archivedAt ? "Bring back" : "Archive", icon: "archive", run: () => void archive(issue, deps) },
  ];
  // Offered under the same rule as the detail panel's delete button.
  if (deps.actions.canDelete(issue)) list.push({ id: "delete", label: "Delete", icon: "trash", danger: true, run: () => void deleteIssue(issue.id, deps.toast) });
  return list;
}

// Placed at the pointer, pulled back inside the window when it would run off.
export function placeWithin(pointer: number, size: number, room: number): number {
  return Math.max(EDGE, Math.min(pointer, room - size - EDGE));
}

export function openCardMenu(issue: Issue, x: number, y: number, deps: CardMenuDeps): void {
  closeOpen?.();
  for (const leftover of $$(".card-menu.is-closing")) leftover.remove();
  const own = disposables();
  const restoreFocus = rememberFocus();
  const close = () => {
    if (own.disposed) return;
    if (closeOpen === close) closeOpen = null;
    own.dispose();
    leave(CLOSE_MS, menu);
    restoreFocus();
  };
  const onOutside = (event: PointerEvent) => {
    if (!(event.target instanceof Node) || !menu.contains(event.target)) close();
  };
  const menu = el(
    "div",
    { class: "card-menu menu is-blooming", role: "menu", "aria-label": "Task actions" },
    entries(issue, deps).map((entry) =>
      el(
        "button",
        {
          type: "button",
          class: entry.danger ? "menu-item is-danger" : "menu-item",
          role: "menuitem",
          dataAction: entry.id,
          onClick: () => {
            close();
            entry.run();
          },
        },
        el("span", { class: "menu-item-icon", html: icon(entry.icon, { size: 16 }) }),
        el("span", { class: "menu-item-label", text: entry.label }),
      ),
    ),
  );
  // Measured hidden, then placed.
  menu.style.visibility = "hidden";
  document.body.append(menu);
  const { width, height } = menu.getBoundingClientRect();
  menu.style.left = `${placeWithin(x, width, window.innerWidth)}px`;
  menu.style.top = `${placeWithin(y, height, window.innerHeight)}px`;
  menu.style.visibility = "";
  // Escape reaches the menu through the stack of open layers.
  own.add(openLayer(close));
  closeOpen = close;
  own.listen(document, "pointerdown", onOutside, true);
  menu.querySelector<HTMLElement>(".menu-item")?.focus();
}

async function copyReference(issue: Issue, deps: CardMenuDeps): Promise<void> {
  const ref = reference(issue);
  try {
    await navigator.clipboard.writeText(ref);
    deps.toast(`${ref} copied.`);
  } catch (error) {
    reportError("card.copy", error);
  }
}

async function archive(issue: Issue, deps: CardMenuDeps): Promise<void> {
  const ref = reference(issue);
  const wasArchived = !!issue.archivedAt;
  try {
    upsertIssue(await api.updateIssue({ id: issue.id, archived: !wasArchived }));
    // An archived task leaves the view: which ones it shows is the command's answer.
    await refreshView();
    deps.toast(wasArchived ? `${ref} is back.` : `${ref} archived.`);
  } catch (error) {
    deps.toast("Couldn't archive that.");
    reportError("card.archive", error);
  }
}
