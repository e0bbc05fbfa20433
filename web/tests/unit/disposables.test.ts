import assert from "node:assert/strict";
import { test } from "node:test";
import { disposables } from "../../src/disposables";

test("everything taken is given back once, last first; an early release is not repeated", () => {
  const bag = disposables();
  const order: string[] = [];
  bag.add(() => order.push("first"));
  const early = bag.add(() => order.push("second"));
  bag.add(() => order.push("third"));
  early();
  bag.dispose();
  bag.dispose();
  assert.deepEqual(order, ["second", "third", "first"]);
  assert.equal(bag.disposed, true);
});

test("what is added after the bag was disposed is released at once", () => {
  const bag = disposables();
  bag.dispose();
  let released = false;
  bag.add(() => (released = true));
  assert.equal(released, true);
});

test("a listener is taken off and a timer cleared with the bag", async () => {
  const bag = disposables();
  const target = new EventTarget();
  let heard = 0;
  bag.listen(target, "ping", () => heard++);
  let fired = false;
  bag.timeout(() => (fired = true), 0);
  target.dispatchEvent(new Event("ping"));
  bag.dispose();
  target.dispatchEvent(new Event("ping"));
  await new Promise((r) => setTimeout(r, 5));
  assert.equal(heard, 1);
  assert.equal(fired, false);
});

test("a timer that fired leaves the bag", async () => {
  const bag = disposables();
  let fired = 0;
  bag.timeout(() => fired++, 0);
  await new Promise((r) => setTimeout(r, 5));
  bag.dispose();
  assert.equal(fired, 1);
});
