import assert from "node:assert/strict";
import { afterEach, beforeEach, describe, mock, test } from "node:test";
import { createRefresher } from "../../src/refresh";

// A pass that runs until the test lets it end.
function controlledPasses() {
  const started: number[] = [];
  const finishers: ((error?: Error) => void)[] = [];
  let now = 0;
  return {
    started,
    setNow: (t: number) => (now = t),
    pass: () =>
      new Promise<void>((resolve, reject) => {
        started.push(now);
        finishers.push((error) => (error ? reject(error) : resolve()));
      }),
    finish: async (error?: Error) => {
      finishers.shift()!(error);
      for (let i = 0; i < 5; i++) await Promise.resolve();
    },
  };
}

describe("the refresh after outside changes", () => {
  let clock = 0;
  const advance = async (ms: number, passes: { setNow(t: number): void }) => {
    for (let i = 0; i < ms; i += 10) {
      clock += 10;
      passes.setNow(clock);
      mock.timers.tick(10);
      await Promise.resolve();
    }
  };
  beforeEach(() => {
    clock = 0;
    mock.timers.enable({ apis: ["setTimeout"] });
  });
  afterEach(() => mock.timers.reset());

  test("a burst of three events 100 ms apart gives one pass, 250 ms after the last", async () => {
    const passes = controlledPasses();
    const refresher = createRefresher({ pass: passes.pass, onError: () => assert.fail("no error expected") });
    for (let i = 0; i < 3; i++) {
      refresher.refreshSoon();
      await advance(100, passes);
    }
    await advance(140, passes);
    assert.deepEqual(passes.started, []);
    await advance(10, passes);
    assert.deepEqual(passes.started, [450]);
    await passes.finish();
    await advance(1000, passes);
    assert.deepEqual(passes.started, [450]);
  });

  test("events during a pass give exactly one more pass after it, never overlapping", async () => {
    const passes = controlledPasses();
    const refresher = createRefresher({ pass: passes.pass, onError: () => assert.fail("no error expected") });
    refresher.refreshSoon();
    await advance(250, passes);
    assert.equal(passes.started.length, 1);
    refresher.refreshSoon();
    await advance(300, passes);
    refresher.refreshSoon();
    await advance(300, passes);
    // Still the first pass: the timer fired twice but only marked that another is wanted.
    assert.equal(passes.started.length, 1);
    assert.equal(refresher.running, true);
    await passes.finish();
    assert.equal(refresher.running, false);
    await advance(240, passes);
    assert.equal(passes.started.length, 1);
    await advance(10, passes);
    assert.equal(passes.started.length, 2);
    await passes.finish();
    await advance(1000, passes);
    assert.equal(passes.started.length, 2);
  });

  test("a failed pass is reported and does not stop the next", async () => {
    const passes = controlledPasses();
    const errors: unknown[] = [];
    const refresher = createRefresher({ pass: passes.pass, onError: (e) => errors.push(e), delayMs: 50 });
    refresher.refreshSoon();
    await advance(50, passes);
    await passes.finish(new Error("list_teams failed"));
    assert.deepEqual(errors.map((e) => (e as Error).message), ["list_teams failed"]);
    refresher.refreshSoon();
    await advance(50, passes);
    assert.equal(passes.started.length, 2);
  });
});
