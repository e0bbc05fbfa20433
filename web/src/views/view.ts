// Draws the cached answer of the active view in the current layout.
import { newTask, openTask } from "../actions/tasks";
import { chrome } from "../chrome";
import { renderBoard } from "./board";
import { reloadColumns } from "./navigation";

export function drawView(container: HTMLElement): void {
  renderBoard(container, {
    onOpenIssue: openTask,
    onCreateIssue: (stateId) => void newTask({ stateId }),
    toast: chrome().toast,
    onColumnsChanged: reloadColumns,
  });
}
