// Saves per note: a write waits `delay` after the last change of its note,
// never overlaps an earlier write of the same note, and an unchanged copy
// is not written again.

export interface Timers {
  set(run: () => void, ms: number): unknown;
  clear(handle: unknown): void;
}

const realTimers: Timers = {
  set: (run, ms) => setTimeout(run, ms),
  clear: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
};

export interface SaveQueueOptions<T> {
  delay?: number;
  onError?: (error: unknown, item: T) => void;
  timers?: Timers;
}

export class SaveQueue<T extends { id: string }> {
  private readonly delay: number;
  private readonly onError: (error: unknown, item: T) => void;
  private readonly timers: Timers;
  private readonly timer = new Map<string, unknown>();
  private readonly pending = new Map<string, T>();
  private readonly inFlight = new Map<string, Promise<void>>();
  private readonly written = new Map<string, string>();

  constructor(
    private readonly save: (item: T) => Promise<void>,
    options: SaveQueueOptions<T> = {},
  ) {
    this.delay = options.delay ?? 600;
    this.onError = options.onError ?? (() => {});
    this.timers = options.timers ?? realTimers;
  }

  schedule(item: T): void {
    this.stopTimer(item.id);
    this.pending.set(item.id, item);
    this.timer.set(
      item.id,
      this.timers.set(() => {
        this.timer.delete(item.id);
        this.flush(item.id)?.catch((error: unknown) => this.onError(error, item));
      }, this.delay),
    );
  }

  flush(id: string): Promise<void> | undefined {
    this.stopTimer(id);
    const item = this.pending.get(id);
    if (item === undefined) return this.inFlight.get(id);
    this.pending.delete(id);
    const signature = JSON.stringify(item);
    if (signature === this.written.get(id)) return this.inFlight.get(id);
    const before = this.inFlight.get(id) ?? Promise.resolve();
    const write: Promise<void> = before
      .catch(() => {})
      .then(() => this.save(item))
      .then(() => void this.written.set(id, signature))
      .finally(() => {
        if (this.inFlight.get(id) === write) this.inFlight.delete(id);
      });
    this.inFlight.set(id, write);
    return write;
  }

  async flushAll(): Promise<void> {
    const ids = new Set([...this.timer.keys(), ...this.pending.keys()]);
    await Promise.all([...ids].map((id) => this.flush(id)));
  }

  cancel(id: string): void {
    this.stopTimer(id);
    this.pending.delete(id);
    this.written.delete(id);
  }

  get isIdle(): boolean {
    return this.timer.size === 0 && this.pending.size === 0 && this.inFlight.size === 0;
  }

  private stopTimer(id: string): void {
    const handle = this.timer.get(id);
    if (handle === undefined) return;
    this.timers.clear(handle);
    this.timer.delete(id);
  }
}
