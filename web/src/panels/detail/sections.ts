// The sections of the task panel that load on their own: time, notes and
// the branch on this machine.
export { branchState, drawBranch, stateClass } from "./branch";
export { drawNotes } from "./notes";
export { drawTime, entryLength, spoken } from "./time";
