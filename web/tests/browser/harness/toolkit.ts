// Puts the toolkit on the page's window so that browser tests can drive it,
// and the board with its own answer cache, so that a test can draw boards
// the host cannot be asked for from the page (grouped by owner, say).
import * as tasks from "../../../src/actions/tasks";
import * as ask from "../../../src/components/ask";
import { toast } from "../../../src/components/toast";
import * as dom from "../../../src/dom";
import { api } from "../../../src/ipc";
import * as markdown from "../../../src/markdown";
import * as motion from "../../../src/motion";
import { openPanel } from "../../../src/panels/panel";
import * as store from "../../../src/store";
import { renderBoard } from "../../../src/views/board";

Object.assign(window, { kit: { ...ask, ...dom, ...motion, toast, markdown, openPanel }, board: { renderBoard, store, tasks, api } });
