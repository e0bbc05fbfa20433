// Drawing the note: the whole shell at start and after structural changes;
// filing, column and priority choices change the elements in place so the
// caret stays where it is.
import { el, render } from "../src/dom";
import { icon } from "../src/icons";
import { nudge } from "../src/motion";
import { keyAction, priorityIndex, PRIORITIES, statusIcon } from "./box";
import type { PageBox } from "./note";
import { clipToSquircle } from "./outline";
import type { StickyPage } from "./page";

const DISARM_MS = 3000;
const BAR_HEIGHTS = [5, 7, 9, 11, 13];

export class StickyView {
  private shell: HTMLElement | null = null;
  private stopClip: () => void = () => {};
  private readonly fields = new Map<number, HTMLTextAreaElement>();
  private readonly rows = new Map<number, HTMLElement>();

  constructor(
    private readonly root: HTMLElement,
    private readonly page: StickyPage,
  ) {
    document.addEventListener("keydown", (event) => {
      if (event.key === "Escape" && this.page.note && !this.page.closing) {
        event.preventDefault();
        void this.page.close(true);
      }
    });
  }

  drawMessage(text: string): void {
    this.replaceShell(el("div", { class: "sticky-shell is-message" }, el("p", { class: "sticky-message", text })));
  }

  applyTheme(): void {
    const themes = this.page.themes;
    const theme = themes.find((t) => t.key === this.page.note?.theme) ?? themes[0];
    if (!theme) return;
    const style = document.body.style;
    for (const part of ["shell", "toolbar", "surface", "text", "muted", "accent"] as const) style.setProperty(`--sticky-${part}`, theme[part]);
    document.body.dataset.stickyTheme = theme.key;
  }

  draw(): void {
    const focused = this.focusedBox();
    const caret = focused ? this.fields.get(focused.key)?.selectionStart ?? null : null;
    this.fields.clear();
    this.rows.clear();
    const page = this.page;
    const shell = el(
      "div",
      { class: "sticky-shell" },
      this.header(),
      el("div", { class: "sticky-body" }, page.boxes.map((box, i) => this.box(box, i)), this.addButton()),
      page.pictures.length > 0 ? this.pictureStrip() : null,
      this.footer(),
    );
    this.replaceShell(shell);
    requestAnimationFrame(() => this.fields.forEach(fit));
    if (focused && caret !== null) {
      const field = this.fields.get(focused.key);
      field?.focus();
      field?.setSelectionRange(caret, caret);
    }
  }

  private replaceShell(shell: HTMLElement): void {
    this.stopClip();
    render(this.root, shell);
    this.shell = shell;
    this.stopClip = clipToSquircle(shell, 26);
  }

  private header(): HTMLElement {
    const page = this.page;
    const pinned = page.note?.pinned ?? false;
    const drag = (event: MouseEvent) => {
      if (event.button === 0 && event.target === event.currentTarget) page.startDragging();
    };
    const grip = el("span", { class: "sticky-grip", html: icon("drag", { size: 16 }), onMousedown: () => page.startDragging() });
    const picker =
      page.dest.projects.length === 0
        ? el("span", { class: "sticky-project is-empty", text: "No projects yet" })
        : el(
            "select",
            { class: "sticky-project", "aria-label": "Which project", onChange: (e: Event) => page.chooseProject((e.target as HTMLSelectElement).value) },
            page.dest.projects.map((p) => el("option", { value: p.id, selected: p.id === page.dest.projectId, text: p.name })),
          );
    return el(
      "header",
      { class: "sticky-header", onMousedown: drag },
      grip,
      picker,
      el("span", { class: "sticky-spacer", onMousedown: drag }),
      el("button", {
        class: "sticky-icon-button sticky-pin",
        type: "button",
        title: pinned ? "Unpin" : "Pin — stays put when you click away",
        "aria-label": pinned ? "Unpin" : "Pin",
        "aria-pressed": String(pinned),
        html: icon(pinned ? "lock" : "unlock", { size: 16 }),
        onClick: () => page.togglePin(),
      }),
      el("button", {
        class: "sticky-icon-button sticky-close",
        type: "button",
        title: "Close",
        "aria-label": "Close",
        html: icon("close", { size: 16 }),
        onClick: () => void page.close(true),
      }),
    );
  }

  private box(box: PageBox, index: number): HTMLElement {
    const page = this.page;
    const field = el("textarea", {
      class: "sticky-field",
      rows: 1,
      spellcheck: "true",
      placeholder: index === 0 ? "What needs doing?" : "And then…",
      "aria-label": "What needs doing",
      onInput: () => {
        box.text = field.value;
        fit(field);
        page.boxChanged(box);
      },
      onKeydown: (event: KeyboardEvent) => {
        if (keyAction(event) !== "new-box") return;
        event.preventDefault();
        void page.fileAndAdd(box);
      },
    });
    field.value = box.text;
    this.fields.set(box.key, field);
    const row = el(
      "div",
      { class: "sticky-box" + (box.issueId ? " is-filed" : ""), dataBox: box.key },
      field,
      el("div", { class: "sticky-controls" }, this.columns(box), this.priorities(box), this.removeButton(box)),
    );
    this.rows.set(box.key, row);
    return row;
  }

  private columns(box: PageBox): HTMLElement {
    const page = this.page;
    const group = el("div", { class: "sticky-columns", role: "radiogroup", "aria-label": "Status" });
    const active = () => box.stateId ?? page.defaultState;
    const mark = () => {
      for (const button of Array.from(group.children) as HTMLElement[]) button.setAttribute("aria-checked", String(button.dataset.state === active()));
    };
    for (const state of page.dest.states) {
      group.append(
        el("button", {
          class: "sticky-column",
          type: "button",
          role: "radio",
          dataState: state.id,
          title: state.name,
          "aria-label": state.name,
          style: `color: ${state.color}`,
          html: icon(statusIcon(state.kind), { size: 14 }),
          onClick: () => {
            box.stateId = state.id;
            mark();
            page.boxChanged(box);
          },
        }),
      );
    }
    mark();
    return group;
  }

  private priorities(box: PageBox): HTMLElement {
    const page = this.page;
    const group = el("div", { class: "sticky-priority", role: "radiogroup", "aria-label": "Priority" });
    const mark = () => {
      const chosen = priorityIndex(box.priority);
      Array.from(group.children).forEach((bar, step) => {
        bar.classList.toggle("is-lit", chosen > 0 && step <= chosen);
        bar.setAttribute("aria-checked", String(step === chosen));
      });
    };
    PRIORITIES.forEach((priority, step) => {
      group.append(
        el(
          "button",
          {
            class: "sticky-bar",
            type: "button",
            role: "radio",
            title: priority.label,
            "aria-label": priority.label,
            onClick: () => {
              box.priority = priority.key;
              mark();
              page.boxChanged(box);
            },
          },
          el("span", { style: `height: ${BAR_HEIGHTS[step]}px` }),
        ),
      );
    });
    mark();
    return group;
  }

  private removeButton(box: PageBox): HTMLElement {
    const page = this.page;
    const filed = () => box.issueId !== null;
    const button = el("button", {
      class: "sticky-remove",
      type: "button",
      title: filed() ? "Delete this task" : "Remove this box",
      "aria-label": filed() ? "Delete this task" : "Remove this box",
      html: icon("trash", { size: 14 }),
    });
    let disarm: (() => void) | null = null;
    const reset = () => {
      disarm = null;
      button.classList.remove("is-armed");
      button.innerHTML = icon("trash", { size: 14 });
    };
    button.addEventListener("click", () => {
      if (filed() && !disarm) {
        button.classList.add("is-armed");
        button.textContent = "Sure?";
        disarm = page.later(DISARM_MS, reset);
        return;
      }
      disarm?.();
      void page.removeBox(box);
    });
    return button;
  }

  private addButton(): HTMLElement {
    return el(
      "button",
      { class: "sticky-add", type: "button", title: "Another one (Shift+Enter)", onClick: () => this.page.addBox() },
      el("span", { html: icon("plus", { size: 14 }) }),
      "Add another",
    );
  }

  private pictureStrip(): HTMLElement {
    return el(
      "div",
      { class: "sticky-pictures", role: "group", "aria-label": "Pictures on this note" },
      this.page.pictures.map((picture) => {
        const name = picture.name || "Pasted picture";
        return el(
          "figure",
          { class: "sticky-picture" },
          el("img", { src: picture.src, alt: name, title: name, loading: "lazy", width: 64, height: 48 }),
          el("button", {
            class: "sticky-picture-remove",
            type: "button",
            title: "Take this off the note",
            "aria-label": `Remove ${picture.name || "picture"}`,
            html: icon("close", { size: 12 }),
            onClick: () => void this.page.removePicture(picture.id),
          }),
        );
      }),
    );
  }

  private footer(): HTMLElement {
    const page = this.page;
    const swatches = el(
      "div",
      { class: "sticky-swatches", role: "group", "aria-label": "Colour" },
      page.themes.map((theme) =>
        el("button", {
          class: "sticky-swatch" + (theme.key === page.note?.theme ? " is-current" : ""),
          type: "button",
          title: theme.label,
          "aria-label": theme.label,
          "aria-pressed": String(theme.key === page.note?.theme),
          style: `background: ${theme.swatch}`,
          onClick: () => page.setTheme(theme.key),
        }),
      ),
    );
    const footer = el(
      "footer",
      { class: "sticky-footer" },
      swatches,
      el("span", { class: "sticky-spacer" }),
      el("span", { class: "sticky-status", role: "status", text: page.statusLine() }),
    );
    if (page.offerProject) footer.append(this.projectOffer());
    return footer;
  }

  private projectOffer(): HTMLElement {
    const button = el("button", {
      class: "sticky-make-project",
      type: "button",
      title: "Nothing here can be filed until there is a project to file into",
      text: "Make a project",
      onClick: async () => {
        button.disabled = true;
        if (!(await this.page.makeProject())) button.disabled = false;
      },
    });
    return button;
  }

  offerProject(): void {
    const footer = this.shell?.querySelector(".sticky-footer");
    if (footer && !footer.querySelector(".sticky-make-project")) footer.append(this.projectOffer());
    this.setStatus(this.page.statusLine());
  }

  setStatus(text: string): void {
    const status = this.shell?.querySelector(".sticky-status");
    if (status) status.textContent = text;
  }

  markFiled(box: PageBox): void {
    this.rows.get(box.key)?.classList.toggle("is-filed", box.issueId !== null);
    const remove = this.rows.get(box.key)?.querySelector<HTMLElement>(".sticky-remove");
    if (remove && !remove.classList.contains("is-armed")) {
      const words = box.issueId ? "Delete this task" : "Remove this box";
      remove.title = words;
      remove.setAttribute("aria-label", words);
    }
  }

  nudgeBox(box: PageBox): void {
    const row = this.rows.get(box.key);
    if (row) nudge(row);
  }

  nudgeShell(): void {
    if (this.shell) nudge(this.shell);
  }

  focusBox(index: number): void {
    const box = this.page.boxes[index];
    const field = box ? this.fields.get(box.key) : undefined;
    if (!field) return;
    field.focus();
    field.setSelectionRange(field.value.length, field.value.length);
  }

  // A box's field has the focus: a redraw now would take the caret.
  typing(): boolean {
    return this.focusedBox() !== null;
  }

  private focusedBox(): PageBox | null {
    const active = document.activeElement;
    for (const [key, field] of this.fields) if (field === active) return this.page.boxes.find((b) => b.key === key) ?? null;
    return null;
  }
}

// Grows a field to its text; skipped while it has no width yet.
function fit(field: HTMLTextAreaElement): void {
  if (field.clientWidth === 0) return;
  field.style.height = "auto";
  field.style.height = `${field.scrollHeight}px`;
}
