// Which workspace is open, the others this account could open, and moving
// between them; owners and admins invite people into the linked one from
// here. Making, naming and deleting workspaces happens on the website.
import type { Toast } from "../components/toast";
import { el, render } from "../dom";
import { icon } from "../icons";
import { toWenloError } from "../ipc";
import { onlineApi, type PendingInvite, type Role, type WorkspaceChoice } from "../online-calls";
import { get } from "../store";
import { choiceButton, choiceLine, mayInvite } from "./account-words";
import { button, copyField, loading, note, OnceBlock, reloadPage, removeButton, runAction, textField } from "./online-parts";
import { openPanel, type Panel } from "./panel";

let current: Panel | null = null;

export const isOpen = (): boolean => current?.isOpen ?? false;
export const close = (): void => current?.close();

const INVITE_ROLES: Role[] = ["guest", "member", "admin"];

const messageOr = (error: unknown, fallback: string): string => toWenloError(error).message || fallback;

export function open({ onToast, onRenamed }: { onToast: Toast; onRenamed(name: string): void }): void {
  if (isOpen()) return;
  const newLink = new OnceBlock();
  const panel = openPanel({
    title: "Workspaces",
    label: "Workspaces",
    modal: true,
    className: "workspaces-panel",
    onClose: () => {
      current = null;
      newLink.wipe();
    },
  });
  current = panel;

  // The button reads "Opening…" until the page starts again in the other
  // workspace; a failure gives it its own label back.
  function openButton(choice: WorkspaceChoice, label: string): HTMLButtonElement {
    const b: HTMLButtonElement = el("button", { type: "button", class: "button is-small workspace-open", text: label });
    b.addEventListener("click", async () => {
      b.disabled = true;
      b.textContent = "Opening…";
      try {
        await onlineApi.switchWorkspace(choice.id);
      } catch (error) {
        b.disabled = false;
        b.textContent = label;
        onToast(messageOr(error, "That could not be opened."));
        return;
      }
      reloadPage();
    });
    return b;
  }

  function invites(): HTMLElement {
    const waiting = loading(
      "workspace-invite-list",
      () => onlineApi.workspaceInvites(),
      (rows: PendingInvite[]) =>
        rows.length === 0
          ? note("Nobody is waiting to join.")
          : el(
              "ul",
              { class: "online-list" },
              rows.map((invite) => {
                const revoke = removeButton({
                  title: "Revoke",
                  label: `Revoke the invitation for ${invite.email}`,
                  className: "workspace-invite-revoke",
                  work: () => onlineApi.revokeInvite(invite.id),
                  done: "Revoked. That link no longer lets anybody in.",
                  reload: () => void waiting.load(),
                  onToast,
                });
                return el("li", { class: "online-row workspace-invite" }, el("span", { class: "online-main", text: invite.email }), el("span", { class: "online-quiet", text: invite.role }), revoke);
              }),
            ),
      "Can’t reach the server to list invitations.",
    );
    const email = textField("workspace-invite-email", { type: "email", placeholder: "Their email", "aria-label": "Their email" });
    const role = el("select", { class: "workspace-invite-role", "aria-label": "What they can do" }, INVITE_ROLES.map((r) => el("option", { value: r, selected: r === "member" }, r)));
    const make = button(
      "Make an invite link",
      "workspace-invite-make",
      async (b) => {
        const address = email.value.trim();
        if (!address) return onToast("Whose email should it go to?");
        const made = await runAction(b, "Inviting…", () => onlineApi.inviteMember(address, role.value as Role), onToast);
        if (!made) return;
        const copy = button("Copy", "is-small workspace-invite-copy", () => void copyField(newLink.element.querySelector<HTMLInputElement>(".once-value")!, onToast));
        newLink.show(`Send this link to ${made.value.email}. It lets them in once.`, made.value.link, "The invite link", copy);
        email.value = "";
        void waiting.load();
      },
      true,
    );
    return el(
      "div",
      { class: "workspace-invites" },
      el("div", { class: "online-line" }, email, role, make),
      newLink.element,
      el("h3", { class: "account-heading", text: "Waiting to join" }),
      waiting.element,
    );
  }

  function row(choice: WorkspaceChoice, linked: string | null): HTMLElement {
    const label = choiceButton(choice);
    const holder = el("div", { class: "workspace-invite-holder" });
    let inviteToggle: HTMLButtonElement | null = null;
    if (mayInvite(choice, linked)) {
      const toggle: HTMLButtonElement = el("button", { type: "button", class: "button is-small workspace-invite-toggle", "aria-expanded": "false" }, el("span", { html: icon("link", { size: 14 }) }), "Invite");
      toggle.addEventListener("click", () => {
        const opening = toggle.getAttribute("aria-expanded") !== "true";
        toggle.setAttribute("aria-expanded", String(opening));
        if (opening) render(holder, invites());
        else {
          newLink.wipe();
          holder.replaceChildren();
        }
      });
      inviteToggle = toggle;
    }
    return el(
      "li",
      { class: choice.active ? "workspace-row is-current" : "workspace-row", dataWorkspace: choice.id, "aria-current": choice.active ? "true" : null },
      el(
        "div",
        { class: "workspace-line" },
        el("span", { class: "online-main" }, el("span", { class: "workspace-name", text: choice.name }), el("span", { class: "online-quiet workspace-role", text: choiceLine(choice) })),
        inviteToggle,
        label ? openButton(choice, label) : null,
      ),
      holder,
    );
  }

  async function draw(): Promise<void> {
    render(panel.body, note("Looking…"));
    let choices: WorkspaceChoice[];
    let linked: string | null = null;
    try {
      const [list, status] = await Promise.all([onlineApi.availableWorkspaces(), onlineApi.syncStatus().catch(() => null)]);
      choices = list;
      linked = status?.signedIn ? (status.workspace ?? null) : null;
    } catch (error) {
      if (panel.isOpen) render(panel.body, note(messageOr(error, "Those could not be listed.")));
      return;
    }
    if (!panel.isOpen) return;
    // The chip shows the open workspace's name as the service now has it.
    const open = choices.find((c) => c.active);
    if (open && open.name && open.name !== get().workspace?.name) onRenamed(open.name);
    render(
      panel.body,
      el("ul", { class: "online-list workspace-list" }, choices.map((c) => row(c, linked))),
      note("Workspaces are made, renamed and deleted on the website. This device opens them."),
    );
  }

  void draw();
}
