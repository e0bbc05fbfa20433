// Parts the account and workspaces panels share: a button that runs an
// action, a section that loads on its own, and a read-only field for what is
// shown once (a new token, a signing secret, an invite link).
import type { Toast } from "../components/toast";
import { el, render, type Child } from "../dom";
import { icon } from "../icons";
import { toWenloError } from "../ipc";
import { failureText } from "./account-words";

// Disables the button and shows the pending text while the work runs; a
// failure is told in the toast. The button gets its own text back either way.
export async function runAction<T>(button: HTMLButtonElement, pending: string, work: () => Promise<T>, onToast: Toast): Promise<{ value: T } | null> {
  const text = button.textContent ?? "";
  button.disabled = true;
  button.textContent = pending;
  try {
    return { value: await work() };
  } catch (error) {
    onToast(failureText(toWenloError(error)));
    return null;
  } finally {
    button.textContent = text;
    button.disabled = false;
  }
}

export const note = (text: string, className = ""): HTMLElement => el("p", { class: `panel-note${className ? ` ${className}` : ""}`, text });

export const button = (label: string, className: string, onClick: (b: HTMLButtonElement) => void, primary = false): HTMLButtonElement => {
  const b: HTMLButtonElement = el("button", { type: "button", class: `button${primary ? " is-primary" : ""} ${className}`, text: label });
  b.addEventListener("click", () => onClick(b));
  return b;
};

export const textField = (className: string, attrs: Record<string, unknown> = {}): HTMLInputElement =>
  el("input", { type: "text", ...attrs, class: `field-input online-input ${className}` });

// A part of a section that shows "Loading…" until its list answers, and its
// own sentence when the list cannot be had. `load` draws it again.
export function loading<T>(className: string, fetch: () => Promise<T>, draw: (value: T) => Child, failed: string): { element: HTMLElement; load(): Promise<void> } {
  const element = el("div", { class: className, "aria-busy": "true" }, note("Loading…"));
  let turn = 0;
  const settle = (child: Child) => {
    element.removeAttribute("aria-busy");
    render(element, child);
  };
  const load = async () => {
    const mine = ++turn;
    let value: T;
    try {
      value = await fetch();
    } catch {
      if (mine === turn) settle(note(failed, "is-problem"));
      return;
    }
    if (mine === turn) settle(draw(value));
  };
  void load();
  return { element, load };
}

// Holds a value shown once. It lives outside the lists, so reloading them
// keeps it; `wipe` empties it, as the panel closes.
export class OnceBlock {
  readonly element = el("div", { class: "once-holder" });

  show(words: string, value: string, label: string, extra: Child = null): void {
    this.wipe();
    const field = el("input", { type: "text", class: "field-input online-input once-value", readonly: true, spellcheck: "false", "aria-label": label });
    field.value = value;
    field.addEventListener("focus", () => field.select());
    render(this.element, el("div", { class: "once-block" }, note(words), el("div", { class: "once-line" }, field, extra)));
  }

  wipe(): void {
    for (const field of this.element.querySelectorAll("input")) field.value = "";
    this.element.replaceChildren();
  }
}

// Copies a field's text, or selects it where the window would not let us.
export async function copyField(field: HTMLInputElement, onToast: Toast): Promise<void> {
  try {
    await navigator.clipboard.writeText(field.value);
    onToast("Copied.");
  } catch {
    field.focus();
    field.select();
    onToast("Select it and copy — this window would not let me.");
  }
}

// A row's remove (or revoke) button. A failure is told and the row stays:
// the thing still works, and saying it was removed would be a lie.
export function removeButton({ title, label, className, work, done, reload, onToast }: { title: string; label: string; className: string; work: () => Promise<unknown>; done: string; reload(): void; onToast: Toast }): HTMLButtonElement {
  const b: HTMLButtonElement = el("button", { type: "button", class: `icon-button ${className}`, title, "aria-label": label, html: icon("trash", { size: 15 }) });
  b.addEventListener("click", async () => {
    b.disabled = true;
    try {
      await work();
    } catch (error) {
      b.disabled = false;
      onToast(failureText(toWenloError(error)));
      return;
    }
    onToast(done);
    reload();
  });
  return b;
}

// The whole page starts again: after leaving a workspace or opening another.
export const reloadPage = (): void => window.location.reload();
