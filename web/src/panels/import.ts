// Bringing work in from another tool's CSV export, in two steps: read the
// file and show what would happen, then import on a separate click.
import type { Toast } from "../components/toast";
import { el, render } from "../dom";
import { reportError, toWenloError } from "../ipc";
import { layoutApi } from "../layout-calls";
import { get } from "../store";
import { guessColumn, MAX_IMPORT_BYTES, rowsUnread, summary, TOO_BIG, type ImportPreview } from "./import-words";
import { openPanel, type Panel } from "./panel";

const SHOWN_SKIPPED = 20;
const OPEN_SKIPPED = 5;

let current: Panel | null = null;

export const isOpen = (): boolean => current?.isOpen ?? false;
export const close = (): void => current?.close();

const tasksWord = (n: number) => (n === 1 ? "task" : "tasks");

export function open({ onToast, onDone }: { onToast: Toast; onDone(): void }): void {
  if (isOpen()) return;
  const panel = openPanel({
    title: "Bring work in",
    label: "Import",
    modal: true,
    className: "import-panel",
    onClose: () => {
      current = null;
      onDone();
    },
  });
  current = panel;

  function fileStep(): void {
    const field = el("input", { type: "file", class: "import-file", accept: ".csv,text/csv,text/plain", "aria-label": "File" });
    const note = el("p", { class: "import-problem", role: "status" });
    field.addEventListener("change", async () => {
      const file = field.files?.[0];
      if (!file) return;
      if (file.size > MAX_IMPORT_BYTES) {
        note.textContent = TOO_BIG;
        return;
      }
      void reviewStep(await file.text());
    });
    render(
      panel.body,
      el("p", { class: "panel-note", text: "Export a CSV from Linear, Jira, Asana or Plane — or any spreadsheet with a column of titles. Nothing is imported until you have seen what it would do." }),
      el("label", { class: "project-field" }, el("span", { class: "project-field-label", text: "File" }), field),
      note,
    );
  }

  async function reviewStep(text: string): Promise<void> {
    render(panel.body, el("p", { class: "panel-note", text: "Reading it…" }));
    let preview: ImportPreview;
    try {
      preview = await layoutApi.readImport(text);
    } catch (error) {
      reportError("import.read", error);
      render(panel.body, el("p", { class: "import-problem", text: "That file could not be read." }));
      return;
    }
    if (!panel.isOpen) return;
    const columns = get().states;
    const mapping = new Map<string, string | null>(preview.statuses.map((s) => [s, guessColumn(s, columns)]));
    const n = preview.tasks.length;
    const m = preview.skipped.length;
    const skipped =
      m > 0
        ? el(
            "details",
            { class: "import-skipped", open: m <= OPEN_SKIPPED },
            el("summary", { text: rowsUnread(m) }),
            el("ul", null, preview.skipped.slice(0, SHOWN_SKIPPED).map((s) => el("li", { text: `Line ${s.row}: ${s.reason}` }))),
          )
        : null;
    const statuses =
      preview.statuses.length > 0
        ? el(
            "div",
            { class: "import-statuses" },
            el("p", { class: "panel-note", text: "Where should each status go?" }),
            preview.statuses.map((status) => {
              const select = el(
                "select",
                { class: "import-column", "aria-label": `Column for ${status}` },
                el("option", { value: "" }, "—"),
                columns.map((c) => el("option", { value: c.id, selected: mapping.get(status) === c.id }, c.name)),
              );
              select.addEventListener("change", () => mapping.set(status, select.value || null));
              return el("label", { class: "import-status" }, el("span", { class: "import-status-name", text: status }), select);
            }),
          )
        : null;
    const label = `Bring in ${n} ${tasksWord(n)}`;
    const bring = el("button", { type: "button", class: "button is-primary import-apply", disabled: n === 0 }, n === 0 ? "Nothing to bring in" : label);
    bring.addEventListener("click", async () => {
      const { workspace, activeTeam } = get();
      if (!workspace || !activeTeam) return;
      bring.disabled = true;
      bring.textContent = "Bringing them in…";
      const statusMap = Object.fromEntries([...mapping].filter((e): e is [string, string] => e[1] !== null));
      try {
        const count = await layoutApi.applyImport({ workspaceId: workspace.id, teamId: activeTeam, text, statusMap });
        onToast(`Brought in ${count} ${tasksWord(count)}.`);
        panel.close();
      } catch (error) {
        onToast(toWenloError(error).message || "That import did not finish.");
        reportError("import.apply", error);
        bring.textContent = label;
        bring.disabled = false;
      }
    });
    render(
      panel.body,
      el("p", { class: "import-summary", text: summary(preview) }),
      skipped,
      statuses,
      preview.ignoredColumns.length > 0 ? el("p", { class: "panel-note", text: `These columns have no home in Wenlo and will not come in: ${preview.ignoredColumns.join(", ")}.` }) : null,
      el("div", { class: "import-actions" }, bring, el("button", { type: "button", class: "button import-again", onClick: fileStep }, "Choose another file")),
    );
  }

  fileStep();
}
