// The active team's rules as the sentences they are: switched on and off,
// deleted, and a few ready-made ones to add.
import type { Toast } from "../components/toast";
import { el, render } from "../dom";
import { icon } from "../icons";
import { reportError, toWenloError } from "../ipc";
import { layoutApi, type RuleRecord } from "../layout-calls";
import { get } from "../store";
import { openPanel, type Panel } from "./panel";
import { ruleText, type Names, type RuleShape } from "./rule-words";

interface Ready {
  name: string;
  rule: RuleShape;
  offered(): boolean;
}

const hasKind = (kind: string) => get().states.some((s) => s.kind === kind);

const READY: Ready[] = [
  { name: "Clear the owner when work is done", rule: { when: { kind: "reached", stateKind: "completed" }, conditions: [], then: [{ kind: "unassign" }] }, offered: () => hasKind("completed") },
  { name: "Mark work important once it starts", rule: { when: { kind: "reached", stateKind: "started" }, conditions: [], then: [{ kind: "setPriority", priority: "high" }] }, offered: () => hasKind("started") },
  { name: "Flag anything filed with nobody on it", rule: { when: { kind: "created" }, conditions: [{ kind: "unowned" }], then: [{ kind: "setPriority", priority: "medium" }] }, offered: () => true },
];

export const cacheNames = (): Names => ({
  column: (id) => get().states.find((s) => s.id === id)?.name ?? null,
  tag: (id) => get().labels.find((l) => l.id === id)?.name ?? null,
});

let current: Panel | null = null;

export const isOpen = (): boolean => current?.isOpen ?? false;
export const close = (): void => current?.close();

export function open(teamId: string, { onToast, onDone }: { onToast: Toast; onDone(): void }): void {
  if (isOpen()) return;
  const panel = openPanel({
    title: "Rules",
    label: "Rules",
    modal: true,
    className: "rules-panel",
    onClose: () => {
      current = null;
      onDone();
    },
  });
  current = panel;

  const row = (rule: RuleRecord): HTMLElement => {
    const box = el("input", {
      type: "checkbox",
      class: "rule-switch",
      checked: rule.enabled,
      title: rule.enabled ? "Turn off" : "Turn on",
      "aria-label": `${rule.enabled ? "Turn off" : "Turn on"} ${rule.name}`,
    });
    box.addEventListener("change", async () => {
      try {
        await layoutApi.setAutomationEnabled(rule.id, box.checked);
      } catch (error) {
        onToast(toWenloError(error).message || "That rule couldn't be changed.");
        reportError("rules.toggle", error);
      }
      void draw();
    });
    return el(
      "li",
      { class: rule.enabled ? "rule-row" : "rule-row is-off" },
      box,
      el("div", { class: "rule-text" }, el("span", { class: "rule-name", text: rule.name }), el("span", { class: "rule-sentence", text: ruleText(rule, cacheNames()) })),
      el("button", {
        type: "button",
        class: "icon-button rule-delete",
        title: "Delete this rule",
        "aria-label": `Delete ${rule.name}`,
        html: icon("trash", { size: 15 }),
        onClick: async () => {
          try {
            await layoutApi.deleteAutomation(rule.id);
            onToast("Rule deleted.");
          } catch (error) {
            reportError("rules.delete", error);
          }
          void draw();
        },
      }),
    );
  };

  const builder = (): HTMLElement =>
    el(
      "div",
      { class: "rule-builder" },
      el("h3", { class: "rule-builder-title", text: "Add a rule" }),
      READY.filter((r) => r.offered()).map((ready) => {
        const button = el("button", { type: "button", class: "button rule-ready", dataRule: ready.name }, el("strong", { text: ready.name }), el("span", { text: ruleText(ready.rule, cacheNames()) }));
        button.addEventListener("click", async () => {
          button.disabled = true;
          try {
            await layoutApi.createAutomation({ teamId, name: ready.name, ...ready.rule });
            onToast("Rule added. It runs from now on.");
          } catch (error) {
            onToast(toWenloError(error).message || "That rule could not be added.");
            reportError("rules.create", error);
          }
          void draw();
        });
        return button;
      }),
    );

  async function draw(): Promise<void> {
    let rules: RuleRecord[];
    try {
      rules = await layoutApi.listAutomations(teamId);
    } catch (error) {
      reportError("rules.list", error);
      render(panel.body, el("p", { class: "panel-note", text: "Rules aren’t available here." }));
      return;
    }
    if (!panel.isOpen) return;
    render(
      panel.body,
      el("p", { class: "panel-note", text: "Rules do the small things you would otherwise forget. They run on this device as you work." }),
      rules.length > 0
        ? el("ul", { class: "rule-list" }, rules.map(row))
        : el("p", { class: "panel-note", text: "No rules yet. The usual first one: when a task is done, take it off whoever had it." }),
      builder(),
    );
  }

  void draw();
}
