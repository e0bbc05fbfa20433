// The main window: boot from `bootstrap`, build the frame, wire the events
// the programs send, and reveal the page. A failed start shows why.
import { emptyState } from "./components/empty-state";
import { createFrame } from "./components/frame";
import { toast } from "./components/toast";
import { $ } from "./dom";
import { api, listen, reportError } from "./ipc";
import { connectorsMessage, CONNECTORS_MS, createSyncNotices } from "./notices";
import { createRefresher } from "./refresh";
import { refreshAfterOutsideChange } from "./refresh-pass";
import type { Frame } from "./app-context";
import { get, hydrate } from "./store";
import { asTheme, followSystemTheme, paintTheme, rememberTheme } from "./theme";
import type { Presence, RepointedClient, SyncHealth } from "./types";

const REVEAL_FALLBACK_MS = 120;

// Two animation frames, or 120 ms when frames never come (a window that is
// never painted runs none, and #app would stay invisible).
function reveal(body: HTMLElement): void {
  let done = false;
  const show = () => {
    if (done) return;
    done = true;
    body.classList.add("app-ready");
  };
  requestAnimationFrame(() => requestAnimationFrame(show));
  setTimeout(show, REVEAL_FALLBACK_MS);
}

function replaceApp(next: HTMLElement): void {
  const current = $("#app");
  if (current) current.replaceWith(next);
  else document.body.prepend(next);
}

function showBootFailure(error: unknown): void {
  const message = error instanceof Error ? error.message : String(error);
  const screen = document.createElement("div");
  screen.id = "app";
  screen.className = "app-failed";
  screen.append(emptyState("Wenlo couldn't start", message || String(error), { iconName: "close", className: "is-failure" }));
  replaceApp(screen);
}

async function boot(body: HTMLElement, makeFrame: () => Frame): Promise<Frame> {
  const answer = await api.bootstrap();
  hydrate(answer);
  body.classList.add(answer.platform);
  // From here on the body class is the density's only record.
  if (answer.density === "compact") body.classList.add("density-compact");
  if (answer.firstRun) body.classList.add("first-run");
  const theme = asTheme(answer.theme);
  paintTheme(body, theme);
  rememberTheme(theme);
  followSystemTheme(body, () => asTheme(get().theme));

  // The frame's parts draw themselves from the cache as the answers land.
  const frame = makeFrame();
  replaceApp(frame.element);
  await Promise.all([frame.refreshView(), frame.refreshPlanning()]);
  void frame.refreshUnread().catch((error) => reportError("unread.refresh", error));

  document.addEventListener("keydown", frame.onKeyDown);
  document.addEventListener("contextmenu", frame.onContextMenu);
  return frame;
}

async function watchConnectors(): Promise<void> {
  await listen("connectors-repointed", (payload) => {
    const message = connectorsMessage(payload as RepointedClient[] | null);
    if (message) toast(message, CONNECTORS_MS);
  });
}

async function watchLive(frame: Frame): Promise<void> {
  const refresher = createRefresher({
    pass: () => refreshAfterOutsideChange(frame),
    onError: (error) => reportError("refresh after an outside change", error),
  });
  const syncNotices = createSyncNotices(toast);
  await listen("store-changed", () => refresher.refreshSoon());
  await listen("sync-changed", () => refresher.refreshSoon());
  await listen("sync-status", (payload) => syncNotices(payload as SyncHealth | null));
  await listen("presence", (payload) => frame.setPresence((payload as Presence[] | null) ?? []));
  // So that opening the window does not show an empty row until somebody moves.
  api.whoIsHere().then(
    (roster) => {
      if (frame.presenceIsEmpty()) frame.setPresence(roster ?? []);
    },
    () => undefined,
  );
}

export async function start(makeFrame: () => Frame = createFrame): Promise<void> {
  const body = document.body;
  let frame: Frame;
  try {
    frame = await boot(body, makeFrame);
  } catch (error) {
    reportError("bootstrap", error);
    showBootFailure(error);
    body.classList.add("app-ready");
    return;
  }
  watchConnectors().catch((error) => reportError("hotkey.watch", error));
  watchLive(frame).catch((error) => reportError("live.watch", error));
  reveal(body);
}

void start();
