// Connecting AI assistants through MCP: where each one stands, one button,
// habits for a connected one that reads an instructions file, and the entry
// to copy for any other client.
import type { Toast } from "../components/toast";
import { el, render } from "../dom";
import { icon } from "../icons";
import { reportError, toWenloError } from "../ipc";
import { layoutApi } from "../layout-calls";
import { action, changeWords, describe, FORMS, snippetRows, type AiClient } from "./assistant-words";
import { openPanel, type Panel } from "./panel";

let current: Panel | null = null;

export const isOpen = (): boolean => current?.isOpen ?? false;
export const close = (): void => current?.close();

const messageOr = (error: unknown, fallback: string): string => toWenloError(error).message || fallback;

export function open({ onToast }: { onToast: Toast }): void {
  if (isOpen()) return;
  const panel = openPanel({ title: "AI integrations", label: "AI integrations", modal: true, className: "assistants-panel", onClose: () => void (current = null) });
  current = panel;

  // A toggle whose block is built when it opens and removed when it closes.
  function expander(label: string, className: string, build: () => Promise<HTMLElement | null>): HTMLElement {
    const holder = el("div", { class: className });
    const toggle = el("button", { type: "button", class: "link-button assistants-toggle", "aria-expanded": "false" }, el("span", { html: icon("chevron", { size: 14 }) }), label);
    toggle.addEventListener("click", async () => {
      if (toggle.getAttribute("aria-expanded") === "true") {
        toggle.setAttribute("aria-expanded", "false");
        holder.querySelector(".assistants-block")?.remove();
        return;
      }
      toggle.setAttribute("aria-expanded", "true");
      const block = await build();
      if (!block) toggle.setAttribute("aria-expanded", "false");
      else holder.append(block);
    });
    holder.prepend(toggle);
    return holder;
  }

  function habits(client: AiClient): HTMLElement {
    return expander("What it should do", "assistants-habits", async () => {
      let options;
      try {
        options = await layoutApi.habitOptions();
      } catch (error) {
        onToast(messageOr(error, "Wenlo could not list those."));
        reportError("assistants.habits", error);
        return null;
      }
      const chosen = new Set(client.habits);
      return el(
        "div",
        { class: "assistants-block" },
        options.map((option) => {
          const box = el("input", { type: "checkbox", class: "assistants-habit", checked: chosen.has(option.id), "aria-label": option.label });
          box.addEventListener("change", async () => {
            const next = new Set(chosen);
            if (box.checked) next.add(option.id);
            else next.delete(option.id);
            try {
              onToast(changeWords(await layoutApi.setHabits(client.id, [...next])));
              if (box.checked) chosen.add(option.id);
              else chosen.delete(option.id);
            } catch (error) {
              // The box goes back to what is stored.
              box.checked = chosen.has(option.id);
              onToast(messageOr(error, "That did not save."));
              reportError("assistants.setHabits", error);
            }
          });
          return el("label", { class: "assistants-habit-row" }, box, el("span", null, el("strong", { text: option.label }), " ", el("span", { class: "panel-note", text: option.explanation })));
        }),
        el("p", { class: "panel-note", text: `Written into ${client.instructionsPath}, in a block Wenlo manages. Nothing else in that file is touched.` }),
      );
    });
  }

  function row(client: AiClient): HTMLElement {
    const state = describe(client);
    const button = action(client);
    const title = client.unreadable ? `${client.configPath ?? ""}\n${client.unreadable}` : (client.configPath ?? "");
    let control: HTMLElement;
    if (button) {
      const b = el("button", { type: "button", class: "button assistants-action", dataKind: button.kind }, button.label);
      b.addEventListener("click", async () => {
        b.disabled = true;
        b.textContent = button.kind === "connect" ? "Connecting…" : "Removing…";
        try {
          const change = button.kind === "connect" ? await layoutApi.connectClient(client.id) : await layoutApi.disconnectClient(client.id);
          onToast(changeWords(change));
        } catch (error) {
          onToast(messageOr(error, "That did not work."));
          reportError("assistants.change", error);
        }
        void draw();
      });
      control = b;
    } else {
      control = el("span", { class: "assistants-quiet", text: client.installed ? "Fix it by hand" : "—" });
    }
    return el(
      "li",
      { class: "assistants-row", dataClient: client.id },
      el("div", { class: "assistants-line" }, el("span", { class: "assistants-name", text: client.name }), el("span", { class: `assistants-state is-${state.tone}`, title, text: state.words }), control),
      client.connected && client.instructionsPath ? habits(client) : null,
    );
  }

  function copyBlock(): HTMLElement {
    return expander("Something else? Copy the entry instead", "assistants-copy", async () => {
      let snippets: Record<string, string>;
      try {
        snippets = await layoutApi.mcpSnippets();
      } catch (error) {
        onToast(messageOr(error, "Wenlo could not work out where its server is."));
        reportError("assistants.snippets", error);
        return null;
      }
      return el(
        "div",
        { class: "assistants-block" },
        FORMS.map(([id, name, hint]) => {
          const text = snippets[id] ?? "";
          const area = el("textarea", { class: "assistants-snippet", readonly: true, rows: snippetRows(text), "aria-label": name, dataForm: id });
          area.value = text;
          area.addEventListener("focus", () => area.select());
          const copy = el("button", { type: "button", class: "button assistants-copy-button" }, "Copy");
          copy.addEventListener("click", async () => {
            try {
              await navigator.clipboard.writeText(text);
              onToast("Copied.");
            } catch {
              area.focus();
              area.select();
              onToast("Select it and copy — this window would not let me.");
            }
          });
          return el("div", { class: "assistants-form" }, el("div", { class: "assistants-form-head" }, el("strong", { text: name }), copy), el("p", { class: "panel-note", text: hint }), area);
        }),
      );
    });
  }

  async function draw(): Promise<void> {
    let clients: AiClient[];
    try {
      clients = await layoutApi.aiClients();
    } catch (error) {
      reportError("assistants.list", error);
      render(panel.body, el("p", { class: "panel-note", text: messageOr(error, "Wenlo could not look for assistants here.") }));
      return;
    }
    if (!panel.isOpen) return;
    render(
      panel.body,
      el("p", { class: "panel-note", text: "Give an assistant access to your work through MCP. It can read, file and move tasks — it cannot delete anything." }),
      el("ul", { class: "assistants-list" }, clients.map(row)),
      copyBlock(),
      el("p", { class: "panel-note", text: "Wenlo only ever adds its own entry. Your other servers are left alone, the file is copied first, and if the result would be worse than what is there Wenlo writes nothing. If Wenlo moves, anything already connected is pointed back at it the next time Wenlo opens." }),
    );
  }

  void draw();
}
