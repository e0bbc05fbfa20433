// Runs the active view through the command and draws its answer.
import { api } from "../ipc";
import { defaultSpec, get, landView } from "../store";
import { drawBoard } from "./board";

export async function refreshView(container: HTMLElement): Promise<void> {
  const { workspace, activeTeam, spec } = get();
  if (!workspace || !activeTeam) return;
  const groups = await api.runView(workspace.id, activeTeam, spec ?? defaultSpec());
  // The team may have changed while the view ran.
  if (get().activeTeam !== activeTeam) return;
  landView(groups);
  drawBoard(container, get().groups);
}
