// Placeholder until the files section lands: same signature, draws nothing.
import { el } from "../../dom";

export function attachments(
  _kind: "task" | "project",
  _targetId: string,
  _options: { toast: (text: string) => void },
): { element: HTMLElement; onPaste(event: ClipboardEvent): void } {
  return { element: el("div", { class: "detail-attachments" }), onPaste: () => undefined };
}
