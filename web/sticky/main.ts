// The sticky note page's entry.
import { reportError } from "../src/ipc";
import { StickyPage } from "./page";

const root = document.getElementById("sticky");
if (root) new StickyPage(root).start().catch((error) => reportError("sticky.boot", error));
