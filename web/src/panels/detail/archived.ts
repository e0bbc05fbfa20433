// An archived task is out of every view; its panel says so and is the way back.
import { el } from "../../dom";
import type { DetailContext } from "./context";

export function archivedNotice(ctx: DetailContext): HTMLElement | null {
  if (!ctx.detail.issue.archivedAt) return null;
  return el(
    "div",
    { class: "detail-archived", role: "status" },
    el("span", { class: "detail-archived-text", text: "Archived — it is in no list or board." }),
    el("button", { type: "button", class: "button is-small", text: "Bring it back", onClick: () => void ctx.patchIssue({ archived: false }) }),
  );
}
