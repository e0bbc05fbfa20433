import assert from "node:assert/strict";
import { describe, test } from "node:test";
import { SaveQueue, type Timers } from "../../sticky/save-queue";

// A clock the test moves by hand.
class ManualTimers implements Timers {
  now = 0;
  private next = 1;
  private readonly due = new Map<number, { at: number; run: () => void }>();
  set(run: () => void, ms: number): unknown {
    const id = this.next++;
    this.due.set(id, { at: this.now + ms, run });
    return id;
  }
  clear(handle: unknown): void {
    this.due.delete(handle as number);
  }
  async advance(ms: number): Promise<void> {
    this.now += ms;
    for (const [id, { at, run }] of [...this.due].sort((a, b) => a[1].at - b[1].at)) {
      if (at > this.now) continue;
      this.due.delete(id);
      run();
    }
    await settle();
  }
}

const settle = () => new Promise((resolve) => setImmediate(resolve));

type Note = { id: string; text: string };

function setup(save?: (item: Note) => Promise<void>) {
  const timers = new ManualTimers();
  const writes: Note[] = [];
  const errors: unknown[] = [];
  const queue = new SaveQueue<Note>(save ?? (async (item) => void writes.push(item)), { timers, onError: (e) => errors.push(e) });
  return { timers, writes, errors, queue };
}

describe("the save queue", () => {
  test("two schedules within the delay write once, the later copy", async () => {
    const { timers, writes, queue } = setup();
    queue.schedule({ id: "a", text: "one" });
    await timers.advance(400);
    queue.schedule({ id: "a", text: "two" });
    await timers.advance(400);
    assert.deepEqual(writes, []);
    await timers.advance(200);
    assert.deepEqual(writes, [{ id: "a", text: "two" }]);
    assert.equal(queue.isIdle, true);
  });

  test("an unchanged copy writes nothing; cancelling forgets what was written", async () => {
    const { timers, writes, queue } = setup();
    queue.schedule({ id: "a", text: "same" });
    await timers.advance(600);
    queue.schedule({ id: "a", text: "same" });
    await timers.advance(600);
    assert.equal(writes.length, 1);
    queue.cancel("a");
    queue.schedule({ id: "a", text: "same" });
    await timers.advance(600);
    assert.equal(writes.length, 2);
  });

  test("scheduling A does not delay B", async () => {
    const { timers, writes, queue } = setup();
    queue.schedule({ id: "b", text: "b" });
    await timers.advance(500);
    queue.schedule({ id: "a", text: "a" });
    await timers.advance(100);
    assert.deepEqual(writes.map((w) => w.id), ["b"]);
  });

  test("a write waits for a failed earlier one, and the failure is told", async () => {
    const log: string[] = [];
    let failFirst: (e: unknown) => void = () => {};
    const { timers, errors, queue } = setup((item) => {
      log.push(`start ${item.text}`);
      if (item.text === "first") return new Promise((_, reject) => (failFirst = reject));
      return Promise.resolve().then(() => void log.push(`done ${item.text}`));
    });
    queue.schedule({ id: "a", text: "first" });
    await timers.advance(600);
    queue.schedule({ id: "a", text: "second" });
    const second = queue.flush("a");
    await settle();
    assert.deepEqual(log, ["start first"]);
    failFirst(new Error("busy"));
    await second;
    assert.deepEqual(log, ["start first", "start second", "done second"]);
    assert.equal(errors.length, 1);
    assert.equal(queue.isIdle, true);
  });

  test("flushing everything writes what waits at once", async () => {
    const { writes, queue } = setup();
    queue.schedule({ id: "a", text: "a" });
    queue.schedule({ id: "b", text: "b" });
    await queue.flushAll();
    assert.deepEqual(writes.map((w) => w.id).sort(), ["a", "b"]);
  });
});
