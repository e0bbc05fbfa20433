// One pass of the refresh after an outside change: re-read what another
// program may have changed, then redraw. Each read fails alone.
import { api, reportError } from "./ipc";
import type { Screens } from "./screens";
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

export async function refreshAfterOutsideChange(screens: Screens): Promise<void> {
  const { workspace, activeTeam } = get();
  if (workspace) {
    void api.workspacePeople(workspace.id).then(setPeople, (error) => reportError("people.refresh", error));
    await rereadWorkspace(workspace.id, activeTeam);
    await screens.fallBackToFirstTeam?.();
  }
  await screens.refreshView();
  await screens.refreshPlanning?.();
  screens.redrawSidebar?.();
  screens.redrawChrome(false);
  void screens.refreshUnread?.();
  await screens.refreshDetail?.();
}
