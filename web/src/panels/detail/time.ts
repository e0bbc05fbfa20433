// The time spent on a task: the total, the acting user's timer, the latest
// entries and a line to log minutes by hand. Every action answers the whole
// picture, which is drawn as it comes.
import { el, render } from "../../dom";
import { icon } from "../../icons";
import { api, reportError } from "../../ipc";
import type { IssueTime, TimeEntry } from "../../types";
import { failureText, markSection, sectionHead, startDraw, type SectionToast } from "./section-frame";

const SHOWN_ENTRIES = 6;
const MOST_MINUTES_OFFERED = 1440;

// Minutes in words: "59m", "1h", "1h 1m". `zero` names an empty duration.
export function spoken(minutes: number, zero?: string): string {
  if (minutes === 0 && zero !== undefined) return zero;
  if (minutes < 60) return `${minutes}m`;
  const hours = Math.floor(minutes / 60);
  const rest = minutes % 60;
  return rest === 0 ? `${hours}h` : `${hours}h ${rest}m`;
}

export function entryLength(entry: TimeEntry): string {
  if (!entry.endedAt) return "running";
  const minutes = Math.round((Date.parse(entry.endedAt) - Date.parse(entry.startedAt)) / 60000);
  return spoken(Math.max(0, minutes), "under a minute");
}

export async function drawTime(section: HTMLElement, issueId: string, toast: SectionToast): Promise<void> {
  markSection(section, "detail-time");
  const current = startDraw(section);
  try {
    const time = await api.issueTime(issueId);
    if (current()) paint(section, issueId, time, toast);
  } catch {
    // Time is optional: without an answer there is nothing to show.
    if (current()) section.remove();
  }
}

// Runs an action of the section with its button held down; its answer is
// drawn, and after a failure the section is drawn afresh from the store.
async function act(
  section: HTMLElement,
  issueId: string,
  toast: SectionToast,
  button: HTMLButtonElement,
  action: () => Promise<IssueTime>,
  failed: (error: unknown) => void,
): Promise<void> {
  button.disabled = true;
  const current = startDraw(section);
  try {
    const time = await action();
    if (current()) paint(section, issueId, time, toast);
  } catch (error) {
    failed(error);
    button.disabled = false;
    if (current()) await drawTime(section, issueId, toast);
  }
}

function paint(section: HTMLElement, issueId: string, time: IssueTime, toast: SectionToast): void {
  const run = (button: HTMLButtonElement, action: () => Promise<IssueTime>, failed: (error: unknown) => void) =>
    void act(section, issueId, toast, button, action, failed);

  const mine = time.mineIsRunning;
  const toggle = el("button", {
    type: "button",
    class: `button time-toggle${mine ? " is-running" : ""}`,
    html: icon(mine ? "close" : "cycle", { size: 16 }),
    onClick: () => run(toggle, () => api.toggleTimer(issueId), (error) => reportError("detail.timer", error)),
  });
  toggle.append(mine ? "Stop" : "Start timer");

  const entry = (item: TimeEntry) => {
    const running = !item.endedAt;
    const remove = running
      ? null
      : el("button", {
          type: "button",
          class: "icon-button time-remove",
          title: "Remove this entry",
          "aria-label": "Remove this entry",
          html: icon("close", { size: 14 }),
          onClick: () => run(remove!, () => api.deleteTimeEntry(item.id, issueId), (error) => reportError("detail.time.delete", error)),
        });
    return el(
      "li",
      { class: `time-entry${running ? " is-running" : ""}` },
      el("span", { class: "time-who", text: time.names[item.userId] ?? "Someone" }),
      el("span", { class: "time-length", text: entryLength(item) }),
      item.note ? el("span", { class: "time-note", text: item.note }) : null,
      remove,
    );
  };

  const minutes = el("input", {
    type: "number",
    class: "field-input time-minutes",
    placeholder: "Minutes",
    "aria-label": "How many minutes",
    min: 1,
    max: MOST_MINUTES_OFFERED,
    step: 1,
  });
  const note = el("input", { type: "text", class: "field-input time-what", placeholder: "What on? (optional)", "aria-label": "What the time went on" });
  const log = el("button", {
    type: "button",
    class: "button time-log-button",
    text: "Log it",
    onClick: () => {
      const amount = Number(minutes.value);
      // The field offers 1 to a day; the command judges anything larger.
      if (!Number.isFinite(amount) || amount < 1) return toast("How many minutes?");
      run(log, () => api.logTime(issueId, Math.round(amount), note.value.trim()), (error) => {
        toast(failureText(error, "Couldn't log that."));
        reportError("detail.time.log", error);
      });
    },
  });

  const total = time.total;
  render(
    section,
    sectionHead("Time"),
    el(
      "div",
      { class: "time-summary" },
      el("span", { class: `time-total${total.running ? " is-running" : ""}`, text: spoken(total.minutes, "none yet") }),
      toggle,
    ),
    time.entries.length > 0 ? el("ul", { class: "time-entries" }, time.entries.slice(0, SHOWN_ENTRIES).map(entry)) : null,
    el("div", { class: "time-log" }, minutes, note, log),
  );
}
