// Runs the active view through the command and draws its answer.
import { newTask, openTask } from "../actions/tasks";
import { toast } from "../components/toast";
import { api, reportError } from "../ipc";
import { defaultSpec, get, landView, patch } from "../store";
import { renderBoard, type BoardHandlers } from "./board";

export async function refreshView(container: HTMLElement): Promise<void> {
  const { workspace, activeTeam, spec } = get();
  if (!workspace || !activeTeam) return;
  const groups = await api.runView(workspace.id, activeTeam, spec ?? defaultSpec());
  // The team may have changed while the view ran.
  if (get().activeTeam !== activeTeam) return;
  landView(groups);
  renderBoard(container, boardHandlers(container));
}

// Re-running alone would regroup the tasks into the old set of columns.
export async function reloadColumns(container: HTMLElement): Promise<void> {
  const teamId = get().activeTeam;
  if (!teamId) return;
  try {
    const states = await api.listWorkflowStates(teamId);
    if (get().activeTeam === teamId) patch({ states });
  } catch (error) {
    reportError("columns.reload", error);
  }
  await refreshView(container);
}

function boardHandlers(container: HTMLElement): BoardHandlers {
  return {
    onOpenIssue: openTask,
    onCreateIssue: (stateId) => void newTask({ stateId }),
    toast,
    onColumnsChanged: () => reloadColumns(container),
  };
}
