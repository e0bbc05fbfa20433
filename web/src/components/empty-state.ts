// A centred message with a title and a hint, for screens with nothing to show.
import { el } from "../dom";
import { icon } from "../icons";

export function emptyState(title: string, hint: string, { iconName = "sparkle", className = "" } = {}): HTMLElement {
  return el(
    "section",
    { class: className ? `empty-state ${className}` : "empty-state", role: "status" },
    el("div", { class: "empty-state-icon", html: icon(iconName, { size: 28 }) }),
    el("h1", { class: "empty-state-title", text: title }),
    el("p", { class: "empty-state-hint", text: hint }),
  );
}
