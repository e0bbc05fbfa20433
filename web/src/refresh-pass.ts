// One pass of the refresh after an outside change: re-read what another
// program may have changed; what it lands in the cache redraws itself. Each
// read fails alone.
import type { Frame } from "./app-context";
import { api, reportError } from "./ipc";
import { get, landTeamIssues, patch, setPeople } from "./store";

async function rereadWorkspace(workspaceId: string, teamId: string | null): Promise<void> {
  const reads: Promise<unknown>[] = [
    api.listTeams(workspaceId).then((teams) => {
      if (teams.length > 0) patch({ teams });
    }),
    api.workspaceLabels(workspaceId).then((answer) => {
      if (answer && get().workspace?.id === workspaceId) {
        patch({ labels: answer.labels ?? [], issueLabels: answer.issueLabels ?? {} });
      }
    }),
  ];
  if (teamId) {
    reads.push(
      api.listWorkflowStates(teamId).then((states) => {
        if (states.length > 0) patch({ states });
      }),
      // The view alone would leave the cached tasks of the team stale.
      api.listIssues(teamId).then((issues) => {
        if (get().activeTeam === teamId) landTeamIssues(teamId, issues);
      }),
    );
  }
  await Promise.allSettled(reads);
}

export type PassSteps = Pick<Frame, "refreshView" | "refreshPlanning" | "refreshUnread" | "refreshDetail" | "fallBackToFirstTeam">;

export async function refreshAfterOutsideChange(frame: PassSteps): Promise<void> {
  const { workspace, activeTeam } = get();
  if (workspace) {
    void api.workspacePeople(workspace.id).then(setPeople, (error) => reportError("people.refresh", error));
    await rereadWorkspace(workspace.id, activeTeam);
    await frame.fallBackToFirstTeam();
  }
  await frame.refreshView();
  await frame.refreshPlanning();
  void frame.refreshUnread();
  await frame.refreshDetail();
}
