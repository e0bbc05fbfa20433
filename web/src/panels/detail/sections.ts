// Placeholder until the time, notes and branch sections land: same
// signatures, they draw nothing.
import type { Issue } from "../../types";

type SectionToast = (text: string) => void;

export function drawTime(_section: HTMLElement, _issueId: string, _toast: SectionToast): void {}
export function drawNotes(_section: HTMLElement, _issueId: string, _toast: SectionToast): void {}
export function drawBranch(_section: HTMLElement, _issue: Issue, _toast: SectionToast): void {}
