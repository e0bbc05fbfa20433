// Question dialogs drawn by the front-end itself: the desktop web view answers
// the browser's prompt and confirm boxes with nothing, so they are never used.
// One dialog at a time; Escape closes only the dialog, not what is behind it.
import { $$, el, type Child } from "../dom";
import { icon } from "../icons";
import { openLayer } from "../layers";
import { closeAway } from "../motion";

const CLOSE_MS = 180;

interface OpenDialog {
  cancel(): void;
}

let open: OpenDialog | null = null;
interface DialogSpec<T> {
  title: string;
  body: Child;
  confirm: string;
  danger?: boolean;
  cancelled: T;
  answer: () => T;
  // Runs once the panel is in the page.
  onShown?: (panel: HTMLElement, submit: () => void) => void;
}

let titles = 0;

function showDialog<T>(spec: DialogSpec<T>): Promise<T> {
  open?.cancel();
  for (const leftover of $$(".ask-scrim.is-closing, .ask.is-closing")) leftover.remove();

  return new Promise<T>((resolve) => {
    const hadFocus = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    const titleId = `ask-title-${++titles}`;
    let settled = false;

    const close = (value: T) => {
      if (settled) return;
      settled = true;
      if (open === self) open = null;
      release();
      closeAway([scrim, panel], CLOSE_MS);
      // Answering a question must not cost the field being typed in.
      if (hadFocus?.isConnected) hadFocus.focus();
      resolve(value);
    };
    const cancel = () => close(spec.cancelled);
    const submit = () => close(spec.answer());
    const self: OpenDialog = { cancel };
    const release = openLayer(cancel);

    const scrim = el("div", { class: "ask-scrim", onClick: cancel });
    const panel = el(
      "div",
      { class: "ask is-rising", role: "dialog", "aria-modal": "true", "aria-labelledby": titleId },
      el(
        "header",
        { class: "ask-header" },
        el("h2", { id: titleId, class: "ask-title", text: spec.title }),
        el("button", { type: "button", class: "icon-button ask-close", "aria-label": "Cancel", title: "Cancel", html: icon("close"), onClick: cancel }),
      ),
      el("div", { class: "ask-body" }, spec.body),
      el(
        "footer",
        { class: "ask-footer" },
        el("button", { type: "button", class: "button ask-cancel", text: "Cancel", onClick: cancel }),
        el("button", {
          type: "button",
          class: spec.danger ? "button is-danger ask-confirm" : "button is-primary ask-confirm",
          text: spec.confirm,
          onClick: submit,
        }),
      ),
    );
    open = self;
    document.body.append(scrim, panel);
    spec.onShown?.(panel, submit);
  });
}

const onEnter = (submit: () => void) => (event: KeyboardEvent) => {
  if (event.key === "Enter" && !event.isComposing) {
    event.preventDefault();
    submit();
  }
};

function focusAndSelect(input: HTMLInputElement): void {
  requestAnimationFrame(() => {
    input.focus();
    input.select();
  });
}

export interface TextOptions {
  label?: string;
  value?: string;
  placeholder?: string;
  confirm?: string;
}

export function askText(title: string, { label = "Name", value = "", placeholder = "", confirm = "Save" }: TextOptions = {}): Promise<string | null> {
  const input = el("input", { class: "field-input", type: "text", value, placeholder, "aria-label": label });
  return showDialog<string | null>({
    title,
    body: el("label", { class: "field" }, el("span", { class: "field-label", text: label }), input),
    confirm,
    cancelled: null,
    answer: () => input.value.trim() || null,
    onShown: (_panel, submit) => {
      input.addEventListener("keydown", onEnter(submit));
      focusAndSelect(input);
    },
  });
}

export interface FormField {
  name: string;
  label: string;
  value?: string;
  placeholder?: string;
  type?: string;
  hint?: string;
  // A hint that reads the field's value as it changes.
  hintOf?: (value: string) => string;
  // Follows the other fields until the user types in this one.
  derive?: (text: string) => string;
}

export interface FormOptions {
  confirm?: string;
  danger?: boolean;
}

export function askForm(title: string, fields: FormField[], { confirm = "Save", danger = false }: FormOptions = {}): Promise<Record<string, string> | null> {
  const inputs = fields.map((f) =>
    el("input", { class: "field-input", type: f.type ?? "text", name: f.name, value: f.value ?? "", placeholder: f.placeholder ?? "" }),
  );
  const owned = new Set<number>();
  const hints = fields.map((f) => (f.hint || f.hintOf ? el("span", { class: "field-hint", text: f.hintOf ? f.hintOf(f.value ?? "") : f.hint }) : null));
  const rehint = () => fields.forEach((f, j) => f.hintOf && hints[j] && (hints[j]!.textContent = f.hintOf(inputs[j]!.value.trim())));
  inputs.forEach((input, i) => {
    input.addEventListener("input", () => {
      owned.add(i);
      fields.forEach((f, j) => {
        if (j !== i && f.derive && !owned.has(j)) inputs[j]!.value = f.derive(input.value);
      });
      rehint();
    });
  });
  // A half-filled form is a cancel.
  const answer = () => {
    const values = fields.map((f, i) => [f.name, inputs[i]!.value.trim()] as const);
    return values.every(([, v]) => v !== "") ? Object.fromEntries(values) : null;
  };
  return showDialog({
    title,
    body: fields.map((f, i) =>
      el("label", { class: "field" }, el("span", { class: "field-label", text: f.label }), inputs[i], hints[i]),
    ),
    confirm,
    danger,
    cancelled: null,
    answer,
    onShown: (_panel, submit) => {
      for (const input of inputs) input.addEventListener("keydown", onEnter(submit));
      if (inputs[0]) focusAndSelect(inputs[0]);
    },
  });
}

export interface ConfirmOptions {
  body?: string;
  confirm?: string;
  danger?: boolean;
}

export function askConfirm(title: string, { body = "", confirm = "Do it", danger = false }: ConfirmOptions = {}): Promise<boolean> {
  return showDialog({
    title,
    body: body ? el("p", { class: "ask-text", text: body }) : null,
    confirm,
    danger,
    cancelled: false,
    answer: () => true,
    // A stray Enter must never destroy anything: a destructive question waits on Cancel.
    onShown: (panel) => requestAnimationFrame(() => panel.querySelector<HTMLElement>(danger ? ".ask-cancel" : ".ask-confirm")?.focus()),
  });
}

export interface ChoiceOption {
  name: string;
  hint?: string;
}

export interface ChoiceOptions<T extends ChoiceOption> {
  empty?: string;
  onRemove?: (option: T) => Promise<unknown> | unknown;
  removeLabel?: string;
}

export async function askChoice<T extends ChoiceOption>(title: string, options: T[], settings: ChoiceOptions<T> = {}): Promise<T | null> {
  const { empty = "Nothing to choose from.", onRemove, removeLabel = "Remove" } = settings;
  let chosen: T | null = null;
  let removing: T | null = null;
  const finish = { submit: () => undefined as void };
  const row = (option: T) =>
    el(
      "div",
      { class: "choice-row" },
      el(
        "button",
        { type: "button", class: "choice", onClick: () => ((chosen = option), finish.submit()) },
        el("span", { class: "choice-name", text: option.name }),
        option.hint ? el("span", { class: "choice-hint", text: option.hint }) : null,
      ),
      onRemove
        ? el("button", {
            type: "button",
            class: "icon-button choice-remove",
            title: removeLabel,
            "aria-label": `${removeLabel} ${option.name}`,
            html: icon("trash", { size: 16 }),
            onClick: () => ((removing = option), finish.submit()),
          })
        : null,
    );
  const answer = await showDialog<T | null | "remove">({
    title,
    body: options.length > 0 ? el("div", { class: "choice-list" }, options.map(row)) : el("p", { class: "ask-text is-empty", text: empty }),
    confirm: "Cancel",
    cancelled: null,
    answer: () => (removing ? "remove" : chosen),
    onShown: (panel, submit) => {
      finish.submit = submit;
      // A choice needs no confirm button: picking a row answers.
      panel.querySelector(".ask-confirm")?.remove();
      requestAnimationFrame(() => panel.querySelector<HTMLElement>(".choice")?.focus());
    },
  });
  if (answer !== "remove") return answer;
  const removed = removing as unknown as T;
  await onRemove!(removed);
  return askChoice(
    title,
    options.filter((o) => o !== removed),
    settings,
  );
}
