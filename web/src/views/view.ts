// Draws the cached answer of the active view in the current layout.
import { get } from "../store";
import { drawBoard } from "./board";

export function drawView(container: HTMLElement): void {
  drawBoard(container, get().groups);
}
