// What every part of the task panel is handed by the panel: the answer it
// draws, and the few ways back into the panel (edit, reload, open another).
import type { Toast } from "../../components/toast";
import { el, type Child } from "../../dom";
import { reportError, toWenloError, type UpdateIssueArgs } from "../../ipc";
import type { IssueDetail } from "../../types";

export interface DetailContext {
  detail: IssueDetail;
  toast: Toast;
  // The view behind shows something this edit changed.
  onChange(): void;
  // Reads the task again and redraws it, while the panel still shows it.
  reload(): Promise<void>;
  patchIssue(changes: Omit<UpdateIssueArgs, "id">): Promise<void>;
  openIssue(issueId: string): void;
  close(): void;
}

// A refusal of the domain is shown as it was said; anything else gets the
// panel's own sentence.
export function failed(ctx: Pick<DetailContext, "toast">, context: string, error: unknown, sentence: string): void {
  const problem = toWenloError(error);
  ctx.toast(problem.isUserError ? problem.message : sentence);
  reportError(context, error);
}

// A choice that runs a command, then redraws and tells the view behind;
// a refusal is told and reported.
export async function change(ctx: DetailContext, context: string, sentence: string, run: () => Promise<unknown>): Promise<boolean> {
  try {
    await run();
  } catch (error) {
    failed(ctx, context, error, sentence);
    return false;
  }
  ctx.onChange();
  await ctx.reload();
  return true;
}

export const section = (className: string, heading: Child, ...children: Child[]): HTMLElement =>
  el("section", { class: `detail-section ${className}` }, heading ? el("h3", { class: "detail-heading" }, heading) : null, children);

export interface Choice {
  value: string;
  label: string;
}

export function selection(label: string, choices: Choice[], value: string, onPick: (value: string) => void, className = "detail-select"): HTMLSelectElement {
  const node = el(
    "select",
    { class: className, "aria-label": label, onChange: () => onPick(node.value) },
    choices.map((c) => el("option", { value: c.value, text: c.label })),
  );
  node.value = value;
  return node;
}
