// Puts the toolkit on the page's window so that browser tests can drive it.
import * as ask from "../../../src/components/ask";
import { toast } from "../../../src/components/toast";
import * as dom from "../../../src/dom";
import * as markdown from "../../../src/markdown";
import * as motion from "../../../src/motion";
import { openPanel } from "../../../src/panels/panel";

Object.assign(window, { kit: { ...ask, ...dom, ...motion, toast, markdown, openPanel } });
