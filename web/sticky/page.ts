// The sticky note page: a stack of boxes, each filed as a task a moment
// after the typing stops, and the note itself saved a moment after each
// change. Once closing begins the page hears nothing but its own close.
import { announceStoreChange, listen, reportError, toWenloError } from "../src/ipc";
import type { ShellWindow } from "../src/shell/bridge-core";
import { stickyApi, type NoteBootstrap } from "./calls";
import { boxToFocus, dropDeletedIssues, isFileable, orderStates, readBox, shouldAddBox, statusText } from "./box";
import { ownWindow, readFrame, reclampedFrame, setFrame } from "./frame";
import { isEmptyNote, newPageBox, noteCopy, pageBox, type NoteCopy, type PageBox, type Sent, type Sticky, type StickyTheme } from "./note";
import { pictureFiles, readPicture, type Picture } from "./pictures";
import { SaveQueue } from "./save-queue";
import { boxesFromJson, mergeBoxes } from "./stored";
import { StickyView } from "./view";

const FILE_DELAY = 700;
const GEOMETRY_DELAY = 220;
const FOCUS_LOST_DELAY = 120;
const CLOSE_DELAY = 200;
const SAY_MS = 4000;
// Saves lost to a newer one are merged and tried again this many times.
const SAVE_ATTEMPTS = 3;

export interface Column {
  id: string;
  name: string;
  kind: string;
  color: string;
  position?: string | null;
}

export interface Destination {
  workspaceId: string | null;
  teamId: string | null;
  projects: { id: string; name: string }[];
  states: Column[];
  projectId: string | null;
}

type Timer = ReturnType<typeof setTimeout>;

export class StickyPage {
  note: Sticky | null = null;
  themes: StickyTheme[] = [];
  pictures: Picture[] = [];
  boxes: PageBox[] = [newPageBox(null)];
  closing = false;
  dest: Destination = { workspaceId: null, teamId: null, projects: [], states: [], projectId: null };
  offerProject = false;
  // A caret left in a box of a window that lost the focus is not typing.
  private windowFocused = true;
  readonly view: StickyView;
  private base = "";
  private readonly win: ShellWindow | null = ownWindow();
  private readonly fileTimers = new Map<number, Timer>();
  private readonly timers = new Set<Timer>();
  private geometryTimer: Timer | null = null;
  private sayTimer: Timer | null = null;
  private readonly stops: (() => void)[] = [];
  private readonly queue = new SaveQueue<NoteCopy>((copy) => this.write(copy), {
    onError: (error) => {
      this.view.setStatus("Couldn't save — your words are still here");
      reportError("sticky.save", error);
    },
  });

  constructor(root: HTMLElement) {
    this.view = new StickyView(root, this);
  }

  get defaultState(): string | null {
    return this.dest.states[0]?.id ?? null;
  }

  async start(): Promise<void> {
    const id = new URLSearchParams(location.search).get("id");
    if (!id) return this.view.drawMessage("No note to show.");
    try {
      const boot = await stickyApi.stickyBootstrap(id);
      this.note = boot.sticky;
      this.base = boot.sticky.updatedAt;
      this.themes = boot.themes ?? [];
      if (boot.theme === "dark") document.body.classList.add("theme-dark");
      if (boot.theme === "paper") document.body.classList.add("theme-paper");
      this.boxes = boxesFromJson(boot.sticky.boxes, boot.sticky.content).map(pageBox);
      this.markSent();
      await this.loadPictures();
      await this.loadDestination();
      if (await this.pruneDeletedIssues()) this.scheduleSave();
      this.view.applyTheme();
      this.view.draw();
      document.body.classList.add("ready");
      this.view.focusBox(boxToFocus(this.boxes));
      await this.reclampToMonitor();
      this.wireWindow();
      this.wirePictures();
    } catch (error) {
      reportError("sticky.boot", error);
      this.note = null;
      this.view.drawMessage("This note couldn't be opened.");
    }
  }

  // A note read from storage counts as having sent what it holds.
  private markSent(): void {
    for (const box of this.boxes) if (box.issueId) box.sent = this.nextOf(box);
  }

  private nextOf(box: PageBox): Sent {
    const { title, description } = readBox(box.text);
    return { title, description, stateId: box.stateId, priority: box.priority };
  }

  private async loadPictures(): Promise<void> {
    try {
      const rows = await stickyApi.noteImages(this.note!.id);
      for (const row of rows) {
        try {
          this.pictures.push({ ...row, src: await stickyApi.noteImageDataUrl(row.id) });
        } catch {
          // an unreadable picture is left out; the rest stay
        }
      }
    } catch (error) {
      reportError("sticky.pictures", error);
    }
  }

  private async loadDestination(): Promise<void> {
    let boot: NoteBootstrap;
    try {
      boot = await stickyApi.bootstrap();
    } catch (error) {
      reportError("sticky.bootstrap", error);
      return;
    }
    const team = boot.teams.find((t) => t.id === boot.activeTeam) ?? boot.teams[0] ?? null;
    this.dest.workspaceId = boot.workspace.id;
    this.dest.teamId = team?.id ?? null;
    this.dest.states = team ? orderStates(boot.states ?? []) : [];
    try {
      this.dest.projects = await stickyApi.listProjects(boot.workspace.id);
    } catch (error) {
      reportError("sticky.projects", error);
      this.dest.projects = [];
    }
    const remembered = await stickyApi.getSetting("stickies.project").catch(() => null);
    this.dest.projectId = this.dest.projects.some((p) => p.id === remembered) ? remembered : (this.dest.projects[0]?.id ?? null);
    for (const box of this.boxes) box.stateId ??= this.defaultState;
    this.markSent();
  }

  get projectName(): string | null {
    return this.dest.projects.find((p) => p.id === this.dest.projectId)?.name ?? null;
  }

  statusLine(): string {
    return statusText({
      filing: this.boxes.some((b) => b.filing),
      filed: this.boxes.filter((b) => b.issueId).length,
      project: this.projectName,
    });
  }

  // Timers of the page die with its opening: none runs once closing began.
  private after(ms: number, run: () => void): Timer {
    const timer = setTimeout(() => {
      this.timers.delete(timer);
      if (!this.closing) run();
    }, ms);
    this.timers.add(timer);
    return timer;
  }

  private cancel(timer: Timer | null | undefined): void {
    if (timer === null || timer === undefined) return;
    clearTimeout(timer);
    this.timers.delete(timer);
  }

  // ---- filing ----

  boxChanged(box: PageBox): void {
    if (this.closing) return;
    this.scheduleFiling(box);
    this.scheduleSave();
  }

  private scheduleFiling(box: PageBox): void {
    this.cancel(this.fileTimers.get(box.key));
    this.fileTimers.set(
      box.key,
      this.after(FILE_DELAY, () => {
        this.fileTimers.delete(box.key);
        void this.fileBox(box);
      }),
    );
  }

  private cancelFiling(box: PageBox): void {
    this.cancel(this.fileTimers.get(box.key));
    this.fileTimers.delete(box.key);
  }

  async fileBox(box: PageBox): Promise<void> {
    if (box.removed || box.filing || !this.boxes.includes(box) || !isFileable(box.text)) return;
    // A task needs a project here, and a workspace and team to be filed in.
    const { projectId, workspaceId, teamId } = this.dest;
    if (!projectId || !workspaceId || !teamId) return this.showNowhereToFile();
    const next = this.nextOf(box);
    const changes: Partial<Sent> = {};
    if (box.issueId) {
      for (const key of Object.keys(next) as (keyof Sent)[]) if (next[key] !== box.sent?.[key]) Object.assign(changes, { [key]: next[key] });
      if (Object.keys(changes).length === 0) return;
    }
    box.filing = true;
    this.view.setStatus(this.statusLine());
    try {
      if (box.issueId) {
        await stickyApi.updateIssue({ id: box.issueId, ...changes });
        box.sent = next;
      } else {
        const created = await stickyApi.createIssue({
          workspaceId,
          teamId,
          title: next.title,
          description: next.description,
          stateId: next.stateId ?? undefined,
          priority: next.priority,
        });
        // Removed while its task was being made: the task goes too.
        if (box.removed) return void (await this.deleteIssue(created.issue.id));
        box.issueId = created.issue.id;
        box.sent = next;
        await stickyApi.setIssueProject(box.issueId, projectId);
      }
    } catch (error) {
      reportError("sticky.file", error);
      this.view.nudgeBox(box);
    } finally {
      box.filing = false;
      this.view.markFiled(box);
      this.view.setStatus(this.statusLine());
      this.announce();
    }
    // Typed on while the call was out: that goes next.
    if (!this.closing && box.issueId && !box.removed && JSON.stringify(this.nextOf(box)) !== JSON.stringify(box.sent)) this.scheduleFiling(box);
  }

  async flushFiling(): Promise<void> {
    for (const timer of this.fileTimers.values()) this.cancel(timer);
    this.fileTimers.clear();
    await Promise.all(this.boxes.map((box) => this.fileBox(box)));
  }

  private announce(): void {
    announceStoreChange().catch((error) => reportError("sticky.announce", error));
  }

  private async deleteIssue(id: string): Promise<void> {
    try {
      await stickyApi.deleteIssue(id);
      this.announce();
    } catch (error) {
      reportError("sticky.delete", error);
    }
  }

  // ---- boxes ----

  addBox(): void {
    if (this.closing) return;
    if (!shouldAddBox(this.boxes)) return this.view.focusBox(boxToFocus(this.boxes));
    this.boxes.push(newPageBox(this.defaultState));
    this.view.draw();
    this.view.focusBox(this.boxes.length - 1);
  }

  async fileAndAdd(box: PageBox): Promise<void> {
    this.cancelFiling(box);
    const filing = this.fileBox(box);
    this.addBox();
    await filing;
  }

  async removeBox(box: PageBox): Promise<void> {
    if (this.closing || box.removed) return;
    this.cancelFiling(box);
    box.removed = true;
    this.boxes = this.boxes.filter((b) => b !== box);
    if (this.boxes.length === 0) this.boxes.push(newPageBox(this.defaultState));
    this.view.draw();
    this.view.focusBox(boxToFocus(this.boxes));
    // A box whose task is still being made loses it when the answer comes.
    if (box.issueId) await this.deleteIssue(box.issueId);
  }

  // ---- projects ----

  chooseProject(id: string): void {
    this.dest.projectId = id;
    stickyApi.setSetting("stickies.project", id).catch(() => undefined);
    this.view.setStatus(this.statusLine());
  }

  private showNowhereToFile(): void {
    if (this.offerProject) return;
    this.offerProject = true;
    this.view.offerProject();
  }

  async makeProject(): Promise<boolean> {
    try {
      const answer = await stickyApi.createProject(this.dest.workspaceId, "Inbox");
      const project = answer.project ?? answer;
      this.dest.projects = [{ id: project.id, name: project.name }];
      this.dest.projectId = project.id;
      await stickyApi.setSetting("stickies.project", project.id).catch(() => undefined);
    } catch (error) {
      reportError("sticky.makeProject", error);
      return false;
    }
    this.offerProject = false;
    this.view.draw();
    await this.flushFiling();
    this.view.setStatus(this.statusLine());
    this.announce();
    return true;
  }

  // ---- tasks deleted elsewhere ----

  async pruneDeletedIssues(): Promise<boolean> {
    const asked = [...new Set(this.boxes.flatMap((b) => (b.issueId ? [b.issueId] : [])))];
    if (asked.length === 0) return false;
    let existing: string[];
    try {
      existing = await stickyApi.existingIssueIds(asked);
    } catch (error) {
      reportError("sticky.reconcile", error);
      return false;
    }
    if (this.closing) return false;
    // Boxes filed while the question was out are not among the answer's ids.
    const unasked = this.boxes.flatMap((b) => (b.issueId && !asked.includes(b.issueId) ? [b.issueId] : []));
    const kept = dropDeletedIssues(this.boxes, [...existing, ...unasked]);
    if (kept.length === this.boxes.length) return false;
    for (const box of this.boxes) if (!kept.includes(box)) this.cancelFiling(box);
    this.boxes = kept.length > 0 ? kept : [newPageBox(this.defaultState)];
    return true;
  }

  private async reconcileIssues(): Promise<void> {
    if (this.closing || (this.windowFocused && this.view.typing())) return;
    if (!(await this.pruneDeletedIssues()) || this.closing) return;
    this.view.draw();
    this.scheduleSave();
  }

  // ---- saving ----

  scheduleSave(): void {
    if (this.note && !this.closing) this.queue.schedule(noteCopy(this.note, this.boxes));
  }

  // Writes the six fields over the stamp this page last saw; a newer save
  // from elsewhere is merged in and the write tried again.
  private async write(copy: NoteCopy): Promise<void> {
    for (let attempt = 1; ; attempt++) {
      try {
        this.base = await stickyApi.saveSticky({ ...this.note!, ...copy, updatedAt: this.base });
        return;
      } catch (error) {
        if (toWenloError(error).code !== "conflict" || attempt >= SAVE_ATTEMPTS) throw error;
        copy = await this.mergeStored(copy);
      }
    }
  }

  private async mergeStored(copy: NoteCopy): Promise<NoteCopy> {
    const fresh = await stickyApi.stickyBootstrap(this.note!.id);
    this.base = fresh.sticky.updatedAt;
    const stored = boxesFromJson(fresh.sticky.boxes, fresh.sticky.content).map(pageBox);
    for (const box of stored) if (box.issueId) box.sent = this.nextOf(box);
    const merged = mergeBoxes(stored, this.boxes);
    const changed = merged.length !== this.boxes.length || merged.some((b, i) => b !== this.boxes[i]);
    if (changed && !this.closing) {
      this.boxes = merged;
      this.view.draw();
    } else if (changed) {
      this.boxes = merged;
    }
    return { ...copy, ...noteCopy(this.note!, this.boxes), dismissed: copy.dismissed, geometry: copy.geometry };
  }

  // ---- the window ----

  private async captureGeometry(): Promise<void> {
    if (!this.win || !this.note) return;
    try {
      const frame = await readFrame(this.win);
      if (frame) this.note.geometry = frame;
    } catch (error) {
      reportError("sticky.geometry", error);
    }
  }

  private async reclampToMonitor(): Promise<void> {
    if (!this.win || !this.note?.geometry) return;
    try {
      const safe = await reclampedFrame(this.win, this.note.geometry);
      if (!safe) return;
      await setFrame(this.win, safe);
      this.note.geometry = safe;
    } catch (error) {
      reportError("sticky.reclamp", error);
    }
  }

  startDragging(): void {
    if (!this.closing) this.win?.startDragging?.().catch((error) => reportError("sticky.drag", error));
  }

  private wireWindow(): void {
    const win = this.win;
    const settle = () => {
      this.cancel(this.geometryTimer);
      this.geometryTimer = this.after(GEOMETRY_DELAY, () => void this.captureGeometry().then(() => this.scheduleSave()));
    };
    if (win) {
      if (win.onMoved) this.stops.push(win.onMoved(settle));
      if (win.onResized) this.stops.push(win.onResized(settle));
      if (win.onFocusChanged)
        this.stops.push(
          win.onFocusChanged((focused) => {
            if (this.closing) return;
            this.windowFocused = focused;
            if (focused) return void this.reconcileIssues();
            this.after(FOCUS_LOST_DELAY, () => void stickyApi.stickyFocusLost().catch(() => undefined));
          }),
        );
      if (win.onCloseRequested)
        this.stops.push(
          win.onCloseRequested((request) => {
            request.preventDefault();
            void this.close(true);
          }),
        );
    }
    const events: [string, () => void][] = [
      ["sticky-dismiss", () => void (this.note?.pinned ? undefined : this.close(false))],
      ["sticky-attention", () => this.view.nudgeShell()],
      ["store-changed", () => void this.reconcileIssues()],
    ];
    for (const [event, handler] of events) {
      listen(event, () => {
        if (!this.closing) handler();
      })
        .then((stop) => (this.closing ? stop() : this.stops.push(stop)))
        .catch(() => undefined);
    }
  }

  // ---- closing ----

  async close(dismissed: boolean): Promise<void> {
    if (this.closing || !this.note) return;
    this.closing = true;
    document.body.classList.add("is-closing");
    for (const stop of this.stops.splice(0)) stop();
    for (const timer of this.timers) clearTimeout(timer);
    this.timers.clear();
    this.fileTimers.clear();
    const note = this.note;
    setTimeout(() => {
      if (this.win) void stickyApi.closeStickyWindow(this.win.label).catch(() => undefined);
      else window.close();
    }, CLOSE_DELAY);
    await this.captureGeometry();
    note.dismissed = dismissed;
    await this.flushFiling();
    try {
      if (isEmptyNote(this.boxes)) {
        this.queue.cancel(note.id);
        await this.queue.flush(note.id);
        await stickyApi.deleteSticky(note.id);
      } else {
        this.queue.schedule(noteCopy(note, this.boxes));
        await this.queue.flushAll();
      }
    } catch (error) {
      reportError("sticky.close", error);
    }
  }

  // ---- pictures ----

  private wirePictures(): void {
    document.addEventListener("paste", (event) => {
      const files = pictureFiles(event.clipboardData);
      if (files.length === 0 || this.closing) return;
      event.preventDefault();
      for (const file of files) void this.attachPicture(file);
    });
    document.addEventListener("dragover", (event) => {
      if (!event.dataTransfer?.types.includes("Files")) return;
      event.preventDefault();
      document.body.classList.add("is-dropping-picture");
    });
    document.addEventListener("dragleave", (event) => {
      if (event.relatedTarget === null) document.body.classList.remove("is-dropping-picture");
    });
    document.addEventListener("drop", (event) => {
      document.body.classList.remove("is-dropping-picture");
      const files = pictureFiles(event.dataTransfer);
      if (files.length === 0 || this.closing) return;
      event.preventDefault();
      for (const file of files) void this.attachPicture(file);
    });
  }

  private async attachPicture(file: File): Promise<void> {
    try {
      const { name, mime, data } = await readPicture(file);
      const added = await stickyApi.attachNoteImage(this.note!.id, name, mime, data);
      this.pictures.push({ ...added, src: `data:${added.mime};base64,${data}` });
      this.view.draw();
    } catch (error) {
      const message = toWenloError(error).message;
      this.say(message || "That picture couldn't be added.");
      reportError("sticky.picture.attach", error);
    }
  }

  async removePicture(id: string): Promise<void> {
    const before = this.pictures;
    this.pictures = before.filter((p) => p.id !== id);
    this.view.draw();
    try {
      await stickyApi.removeNoteImage(id);
    } catch (error) {
      this.pictures = before;
      this.view.draw();
      reportError("sticky.picture.remove", error);
    }
  }

  // ---- small things ----

  say(message: string): void {
    this.view.setStatus(message);
    this.cancel(this.sayTimer);
    this.sayTimer = this.after(SAY_MS, () => this.view.setStatus(this.statusLine()));
  }

  setTheme(key: string): void {
    if (!this.note || this.closing) return;
    this.note.theme = key;
    this.view.applyTheme();
    this.scheduleSave();
    this.view.draw();
  }

  togglePin(): void {
    if (!this.note || this.closing) return;
    this.note.pinned = !this.note.pinned;
    this.scheduleSave();
    this.view.draw();
  }

  // A disarm timer that dies with the page.
  later(ms: number, run: () => void): () => void {
    const timer = this.after(ms, run);
    return () => this.cancel(timer);
  }
}
