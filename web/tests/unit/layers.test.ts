import assert from "node:assert/strict";
import { test } from "node:test";
import { closeTopLayer, layersOpen, openLayer } from "../../src/layers";

test("Escape's order: the newest layer closes first, a layer closed by itself leaves the stack", () => {
  const closed: string[] = [];
  const releaseDialog = openLayer(() => closed.push("dialog"));
  openLayer(() => closed.push("palette"));
  const releaseSheet = openLayer(() => closed.push("sheet"));
  releaseSheet(); // the sheet closed through its own button
  assert.equal(closeTopLayer(), true);
  assert.deepEqual(closed, ["palette"]);
  releaseDialog();
  releaseDialog(); // releasing twice is harmless
  assert.equal(layersOpen(), false);
  assert.equal(closeTopLayer(), false);
  assert.deepEqual(closed, ["palette"]);
});
