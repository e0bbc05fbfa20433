// What the window says about things that happen behind it: sync trouble and
// assistants re-pointed at this program.
import type { Toast } from "./components/toast";
import type { RepointedClient, SyncHealth } from "./types";

export const SYNC_TROUBLE_MS = 6000;
export const CONNECTORS_MS = 8000;

// Being offline is the normal state of a local-first tool: "idle" and
// "offline" say nothing. Trouble is told once, and so is its end.
export function createSyncNotices(toast: Toast): (health: SyncHealth | null) => void {
  let inTrouble = false;
  return (health) => {
    const state = health?.state;
    if (state === "signed-out" || state === "error") {
      if (inTrouble) return;
      inTrouble = true;
      const message = health?.message ?? "";
      toast(
        state === "signed-out"
          ? "Sync is paused: sign in again from Account to carry on."
          : message
            ? `Sync is paused: ${message}`
            : "Sync is paused.",
        SYNC_TROUBLE_MS,
      );
    } else if (state === "ok" && inTrouble) {
      inTrouble = false;
      toast("Syncing again.");
    }
  };
}

// "A", "A and B", "A, B and C".
export function joinNames(names: string[]): string {
  if (names.length <= 1) return names.join("");
  return `${names.slice(0, -1).join(", ")} and ${names[names.length - 1]}`;
}

export function connectorsMessage(clients: RepointedClient[] | null | undefined): string | null {
  if (!clients || clients.length === 0) return null;
  const restarts = [...new Set(clients.map((c) => c.restart).filter((r) => r))];
  return `${joinNames(clients.map((c) => c.name))} now point at this Wenlo. ${restarts.join(" ")}`.trimEnd();
}
