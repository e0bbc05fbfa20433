// The dialog in which a team renames a board column, gives it an icon and a
// colour, says what it means, adds one or removes one. What a column means
// (its kind) is a separate choice from its name: reports count by kind.
import { $$, el, render } from "../dom";
import { icon } from "../icons";
import { api, reportError, toWenloError } from "../ipc";
import { openLayer } from "../layers";
import { closeAway } from "../motion";
import type { StateKind, WorkflowState } from "../types";

const CLOSE_MS = 180;
const DEFAULT_COLOR = "#6b7280";

export const COLUMN_ICONS = ["archive", "target", "cycle", "check", "close", "inbox", "lock", "bell", "calendar", "sparkle"] as const;

export const KINDS: { value: StateKind; words: string }[] = [
  { value: "backlog", words: "Later — not started, not planned" },
  { value: "unstarted", words: "To do — planned, not begun" },
  { value: "started", words: "In progress — being worked on" },
  { value: "completed", words: "Done — counts as finished" },
  { value: "canceled", words: "Dropped — closed without doing it" },
];

export interface DeleteIntent {
  allowed: boolean;
  needsDestination: boolean;
  sentence: string;
}

export function deleteIntent(columns: WorkflowState[], column: WorkflowState, count: number): DeleteIntent {
  if (!columns.some((c) => c.id !== column.id)) return { allowed: false, needsDestination: false, sentence: "A board needs at least one column." };
  if (count > 0) {
    const holds = count === 1 ? `${count} task is` : `${count} tasks are`;
    return { allowed: true, needsDestination: true, sentence: `${holds} in this column. Move them to:` };
  }
  return { allowed: true, needsDestination: false, sentence: "This column is empty." };
}

export interface ColumnEditorOptions {
  column: WorkflowState | null;
  columns: WorkflowState[];
  teamId: string;
  counts: Record<string, number>;
  onSaved(): void;
}

interface OpenEditor {
  close(): void;
}

let current: OpenEditor | null = null;

export const isOpen = (): boolean => current !== null;

export function close(): void {
  current?.close();
}

const problemOf = (error: unknown, sentence: string): string => {
  const message = toWenloError(error).message;
  return message || sentence;
};

function iconPicker(chosen: () => string, choose: (name: string) => void): HTMLElement {
  const button = (name: string, label: string, face: string) =>
    el("button", {
      type: "button",
      class: chosen() === name ? "column-icon is-active" : "column-icon",
      role: "radio",
      "aria-checked": String(chosen() === name),
      title: label,
      "aria-label": label,
      dataIcon: name,
      html: face,
      onClick: (event: Event) => {
        choose(name);
        const group = (event.currentTarget as HTMLElement).parentElement!;
        for (const other of $$<HTMLElement>(".column-icon", group)) {
          const on = other.dataset.icon === name;
          other.classList.toggle("is-active", on);
          other.setAttribute("aria-checked", String(on));
        }
      },
    });
  return el(
    "div",
    { class: "column-icons", role: "radiogroup", "aria-label": "Icon" },
    button("", "Follow the status", "Auto"),
    COLUMN_ICONS.map((name) => button(name, name, icon(name, { size: 16 }))),
  );
}

export function openColumnEditor(options: ColumnEditorOptions): void {
  close();
  for (const leftover of $$(".column-editor.is-closing, .column-editor-scrim.is-closing")) leftover.remove();
  const { column, columns, teamId, counts, onSaved } = options;
  const adding = column === null;
  const values = { name: column?.name ?? "", kind: column?.kind ?? ("unstarted" as StateKind), color: column?.color || DEFAULT_COLOR, icon: column?.icon ?? "" };
  let closed = false;

  const finish = () => {
    if (closed) return;
    closed = true;
    release();
    if (current === self) current = null;
    closeAway([scrim, panel], CLOSE_MS);
  };
  const self: OpenEditor = { close: finish };
  const release = openLayer(finish);

  const problem = el("p", { class: "column-editor-problem", role: "alert" });
  const save = el("button", { type: "submit", class: "button is-primary column-editor-save", text: adding ? "Add column" : "Save" });
  const nameInput = el("input", {
    class: "field-input",
    type: "text",
    value: values.name,
    placeholder: "What is this column called?",
    "aria-label": "Column name",
  });
  const syncSave = () => (save.disabled = nameInput.value.trim() === "");
  nameInput.addEventListener("input", () => {
    values.name = nameInput.value;
    syncSave();
  });
  syncSave();
  const colorInput = el("input", { class: "column-color", type: "color", value: values.color, "aria-label": "Colour" });
  colorInput.addEventListener("input", () => (values.color = colorInput.value));
  const kindSelect = el(
    "select",
    { class: "field-input", "aria-label": "What this column means" },
    KINDS.map((k) => el("option", { value: k.value, selected: k.value === values.kind, text: k.words })),
  );
  kindSelect.addEventListener("change", () => (values.kind = kindSelect.value as StateKind));

  const saved = () => {
    finish();
    onSaved();
  };

  const submit = async (event: Event) => {
    event.preventDefault();
    if (save.disabled) return;
    problem.textContent = "";
    try {
      if (adding) await api.createWorkflowState({ teamId, name: values.name, kind: values.kind, color: values.color, icon: values.icon });
      else await api.updateWorkflowState({ id: column.id, name: values.name, kind: values.kind, color: values.color, icon: values.icon });
      saved();
    } catch (error) {
      problem.textContent = problemOf(error, "That could not be saved.");
      reportError("columns.save", error);
    }
  };

  const form = el(
    "form",
    { class: "column-editor-form", onSubmit: submit },
    el("div", { class: "column-editor-body" }, [
      el("label", { class: "field" }, el("span", { class: "field-label", text: "Name" }), nameInput),
      el("div", { class: "field" }, el("span", { class: "field-label", text: "Icon" }), iconPicker(() => values.icon, (name) => (values.icon = name))),
      el("label", { class: "field" }, el("span", { class: "field-label", text: "Colour" }), colorInput),
      el(
        "label",
        { class: "field" },
        el("span", { class: "field-label", text: "What it means" }),
        kindSelect,
        el("span", { class: "field-hint", text: "This is what rollups and reports count, not what the column is called." }),
      ),
      column ? deleteSection(column, columns, counts[column.id] ?? 0, problem, saved) : null,
    ]),
    el("footer", { class: "column-editor-footer" }, problem, save),
  );

  const titleId = "column-editor-title";
  const scrim = el("div", { class: "column-editor-scrim", onClick: finish });
  const panel = el(
    "div",
    { class: "column-editor is-rising", role: "dialog", "aria-modal": "true", "aria-label": adding ? "Add a column" : `Edit ${column.name}`, "aria-describedby": titleId },
    el(
      "header",
      { class: "column-editor-header" },
      el("h2", { id: titleId, class: "column-editor-title", text: adding ? "Add a column" : column.name }),
      el("button", { type: "button", class: "icon-button", title: "Close", "aria-label": "Close", html: icon("close"), onClick: finish }),
    ),
    form,
  );
  current = self;
  document.body.append(scrim, panel);
  requestAnimationFrame(() => {
    nameInput.focus();
    nameInput.select();
  });
}

function deleteSection(column: WorkflowState, columns: WorkflowState[], count: number, problem: HTMLElement, deleted: () => void): HTMLElement {
  const intent = deleteIntent(columns, column, count);
  const section = el("div", { class: "column-editor-delete" }, el("p", { class: "column-editor-delete-text", text: intent.sentence }));
  if (!intent.allowed) return section;
  const others = columns.filter((c) => c.id !== column.id);
  const destination = intent.needsDestination
    ? el(
        "select",
        { class: "field-input", "aria-label": "Move tasks to" },
        others.map((c, i) => el("option", { value: c.id, selected: i === 0, text: c.name })),
      )
    : null;
  let armed = false;
  const button = el("button", { type: "button", class: "button is-danger column-editor-delete-button", text: "Delete this column" });
  // The first press only asks; the question stays until answered.
  button.addEventListener("click", async () => {
    if (!armed) {
      armed = true;
      button.textContent = intent.needsDestination ? `Move ${count} and delete?` : "Really delete?";
      return;
    }
    problem.textContent = "";
    try {
      await api.deleteWorkflowState(column.id, destination ? destination.value : null);
      deleted();
    } catch (error) {
      problem.textContent = problemOf(error, "That column could not be deleted.");
      reportError("columns.delete", error);
    }
  });
  render(section, section.firstChild, destination, button);
  return section;
}
