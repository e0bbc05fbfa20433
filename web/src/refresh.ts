// One debounced refresh for changes made outside the window: a burst of
// events gives one pass, and passes never overlap. An event during a pass
// asks for exactly one more pass after it.

export interface Timers {
  setTimeout(fn: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
}

export interface RefresherOptions {
  pass: () => Promise<void>;
  onError: (error: unknown) => void;
  delayMs?: number;
  timers?: Timers;
}

export interface Refresher {
  refreshSoon(): void;
  // For tests and the chrome: whether a pass is running now.
  readonly running: boolean;
}

const globalTimers: Timers = {
  setTimeout: (fn, ms) => setTimeout(fn, ms),
  clearTimeout: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
};

export function createRefresher({ pass, onError, delayMs = 250, timers = globalTimers }: RefresherOptions): Refresher {
  let timer: unknown = undefined;
  let running = false;
  let wanted = false;

  const start = async () => {
    running = true;
    try {
      await pass();
    } catch (error) {
      onError(error);
    } finally {
      running = false;
      if (wanted) {
        wanted = false;
        refreshSoon();
      }
    }
  };

  const fire = () => {
    timer = undefined;
    if (running) wanted = true;
    else void start();
  };

  function refreshSoon(): void {
    if (timer !== undefined) timers.clearTimeout(timer);
    timer = timers.setTimeout(fire, delayMs);
  }

  return {
    refreshSoon,
    get running() {
      return running;
    },
  };
}
