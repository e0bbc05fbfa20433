// What the sections under a task share. Each loads on its own after the
// panel is drawn, so an answer can come back after the panel was redrawn or
// closed, or after a newer draw of the same section: such an answer is
// dropped, never drawn into a section that left the page.
import { el, type Child } from "../../dom";
import { toWenloError } from "../../ipc";

export type SectionToast = (text: string) => void;

const draws = new WeakMap<HTMLElement, number>();

// Starts a draw of the section; the check it answers holds while the
// section is on the page and no later draw of it has started.
export function startDraw(section: HTMLElement): () => boolean {
  const ticket = (draws.get(section) ?? 0) + 1;
  draws.set(section, ticket);
  return () => section.isConnected && draws.get(section) === ticket;
}

// The heading every section of the task panel has, with its buttons.
export function sectionHead(title: string, ...rest: Child[]): HTMLElement {
  return el("h3", { class: "detail-heading" }, el("span", { text: title }), ...rest);
}

// A refusal of the domain is told in its own words; anything else in the section's.
export function failureText(error: unknown, fallback: string): string {
  const problem = toWenloError(error);
  return problem.isUserError ? problem.message : fallback;
}

export function markSection(section: HTMLElement, name: string): void {
  section.classList.add("detail-section", name);
}
